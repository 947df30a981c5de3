// Entry of the Markdown converter: the line loop, the mode switches, the preparation of a line,
// the dispatch table, paragraphs, continuation and escaped lines, the store step and the end of
// the text. The constructs live in their own files (inline_marks, tables, divs_headings, lists).

#include "convert_markdown.h"

#include <cstring>

#include "conversion_state.h"

namespace velko {

namespace markdown {

namespace {

constexpr std::string_view kHeadingListPlaceholder = "<!-- <HeadingList> -->";

bool IsSpace(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Step 3: the four switch lines, compared untrimmed. Returns true when the line was one.
bool ApplyModeSwitch(ConversionState& state) {
    std::string& line = state.line;
    if (line.size() != 3 || line[0] != '\\' || line[1] != '\\') return false;
    switch (line[2]) {
        case '(':
            line = "<!-- HTML -->";
            state.htmlMode = true;
            return true;
        case '[': {
            std::string& out = state.scratch;
            out = "<!-- HTML --><pre class=\"";
            out += state.baseClass;
            AppendClassSuffix(state, 0, out);
            out += "\">";
            TakeScratch(state);
            state.htmlMode = true;
            return true;
        }
        case ')':
            line = "<!-- MarkDown -->";
            state.htmlMode = false;
            return true;
        case ']':
            line = "<!-- MarkDown --></pre>";
            state.htmlMode = false;
            return true;
        default:
            return false;
    }
}

bool ContainsSpanMarker(const std::string& line) {
    // Every marker holds a '.', so look at the dots only.
    const char* data = line.data();
    const std::size_t size = line.size();
    const char* p = data;
    const char* end = data + size;
    while ((p = static_cast<const char*>(std::memchr(p, '.', std::size_t(end - p)))) != nullptr) {
        if ((p > data && p[-1] == '<') || (p + 1 < end && p[1] == '>')) return true;
        ++p;
    }
    return false;
}

// Step 4: trim, take the first characters, run the inline pass.
void PrepareLine(ConversionState& state) {
    std::string& line = state.line;
    TrimInPlace(line);
    state.firstChars[0] = line.size() > 0 ? line[0] : '\0';
    state.firstChars[1] = line.size() > 1 ? line[1] : '\0';
    state.first1 = std::string_view(state.firstChars, line.size() > 0 ? 1 : 0);
    state.first2 = std::string_view(state.firstChars, line.size() > 1 ? 2 : line.size());

    // The break element is appended after the span pass so that the base class it carries is
    // never read as span markup; for every other text the order makes no difference.
    const int breakKind = StripBreakMark(line);
    if (ContainsSpanMarker(line)) SpanPass(state);
    AppendBreak(breakKind, state.baseClass, line);
}

// 5a: an empty line takes the pending closing text.
void CloseBlockOnEmptyLine(ConversionState& state) {
    if (state.pending.empty()) return;
    state.line.swap(state.pending);
    state.pending.clear();
    state.listDepth = 0;
}

// 5b: "\text" passes as "text"; "\\text" becomes a comment; "\\#name" a named anchor.
void ConvertEscapedLine(ConversionState& state) {
    std::string& line = state.line;
    line.erase(0, 1);
    if (line.empty() || line[0] != '\\') return;
    line.erase(0, 1);
    std::string& out = state.scratch;
    out.clear();
    if (!line.empty() && line[0] == '#') {
        out += "<a class=\"";
        out += state.baseClass;
        out += "\" name=\"";
        out.append(line, 1);
        out += "\"></a>";
    } else {
        out += "<!-- ";
        out += line;
        out += " -->";
    }
    TakeScratch(state);
}

// 5c: the open block continues; the line is indented one level deeper than the list depth.
void ConvertContinuationLine(ConversionState& state) {
    std::string& out = state.scratch;
    out.assign(2 * (state.listDepth + 1), ' ');
    out += state.line;
    TakeScratch(state);
}

// 5d: a plain line with no block open starts a paragraph.
void ConvertNewParagraph(ConversionState& state) {
    std::string& out = state.scratch;
    out.clear();
    out += "<p class=\"";
    out += state.baseClass;
    out += ' ';
    AppendClassSuffix(state, 0, out);
    out += "\">";
    out += state.line;
    TakeScratch(state);
    state.pending = "</p>";
}

bool IsTableMarkerStart(std::string_view first2) {
    return first2 == "+-" || first2 == "+=" || first2 == "+(" || first2 == "+)" || first2 == "+]";
}

// Step 5: the first matching row decides. The tests read the first characters taken before
// the inline pass.
void Dispatch(ConversionState& state) {
    const std::string_view c1 = state.first1;
    const std::string_view c2 = state.first2;
    if (state.line.empty()) {
        CloseBlockOnEmptyLine(state);
    } else if (c2 == "<!") {
        // HTML comment lines (the generator's marker lines among them) pass unchanged.
    } else if (c1 == "\\") {
        ConvertEscapedLine(state);
    } else if (c1 == "#") {
        ConvertHeading(state);
    } else if (c1 == ">") {
        ConvertBlockquote(state);
    } else if (c2 == "=(") {
        ConvertDivStart(state);
    } else if (c2 == "=)") {
        ConvertDivEnd(state);
    } else if (c1 == "-" || c1 == "." || c1 == ";") {
        ConvertListItem(state);
    } else if (c2 == "::") {
        ConvertFurtherDefinitions(state);
    } else if (IsTableMarkerStart(c2)) {
        ConvertTableMarker(state);
    } else if (c1 == "|" && state.pending == "</table>") {
        ConvertTableRow(state);
    } else if (!state.pending.empty()) {
        ConvertContinuationLine(state);
    } else {
        ConvertNewParagraph(state);
    }
}

// Finds the placeholder from `from` on. It is looked for by its "!", which is rare in a page,
// rather than by its "<", which opens every tag.
std::size_t FindHeadingListPlaceholder(const std::string& line, std::size_t from) {
    const std::size_t size = line.size();
    const std::size_t length = kHeadingListPlaceholder.size();
    const char* data = line.data();
    std::size_t at = from + 1;
    while (at + length <= size + 1) {
        const void* hit = std::memchr(data + at, '!', size - at);
        if (hit == nullptr) return std::string::npos;
        at = static_cast<std::size_t>(static_cast<const char*>(hit) - data);
        if (at + length > size + 1) return std::string::npos;
        if (std::memcmp(data + at - 1, kHeadingListPlaceholder.data(), length) == 0) return at - 1;
        ++at;
    }
    return std::string::npos;
}

// Step 7: puts the heading list in place of every placeholder, in one left-to-right pass per
// line; the inserted text is not searched again.
void PlaceHeadingList(LineList& lines, const std::string& headingList) {
    std::string out;
    for (std::string& line : lines) {
        if (line.size() < kHeadingListPlaceholder.size()) continue;
        std::size_t at = FindHeadingListPlaceholder(line, 0);
        if (at == std::string::npos) continue;
        out.clear();
        std::size_t from = 0;
        while (at != std::string::npos) {
            out.append(line, from, at - from);
            out += headingList;
            from = at + kHeadingListPlaceholder.size();
            at = FindHeadingListPlaceholder(line, from);
        }
        out.append(line, from);
        line = std::string(out);
    }
}

}  // namespace

void TrimInPlace(std::string& text) {
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && IsSpace(text[begin])) ++begin;
    text.resize(end);
    text.erase(0, begin);
}

std::string_view TrimView(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0 && IsSpace(text[end - 1])) --end;
    std::size_t begin = 0;
    while (begin < end && IsSpace(text[begin])) ++begin;
    return text.substr(begin, end - begin);
}

void AppendClassSuffix(const ConversionState& state, long position, std::string& out) {
    if (position < 0 || static_cast<std::size_t>(position) >= state.classList.size()) return;
    out += ' ';
    out += state.classList[static_cast<std::size_t>(position)];
}

void ClosePendingInFront(ConversionState& state) {
    if (state.pending.empty()) return;
    state.scratch.assign(state.pending);
    state.scratch += state.line;
    TakeScratch(state);
    state.pending.clear();
    state.listDepth = 0;
}

void TakeScratch(ConversionState& state) {
    // A new string allocates exactly the text's size; growing the old line in place would
    // over-allocate, and on a big page that is a good part of the memory.
    state.line = std::string(state.scratch);
}

}  // namespace markdown

void ConvertMarkDown(LineList& lines, std::string_view pageName, std::string_view classBase,
                     MarkdownLog* log) {
    using namespace markdown;
    if (log != nullptr) log->Log("G:       | convert MarkDown \xE2\x80\xA6");

    ConversionState state;
    state.baseClass = classBase;
    state.pageName = pageName;
    state.headingList = "<span class=\"";
    state.headingList += classBase;
    state.headingList += " headinglist\">";

    // One pass: line `read` is converted and stored at `write`; dropped lines close the gap
    // as the loop goes, so removing a line never moves the rest of the list.
    const std::size_t count = lines.size();
    std::size_t write = 0;
    for (std::size_t read = 0; read < count; ++read) {
        state.line = std::move(lines[read]);
        if (!ApplyModeSwitch(state) && !state.htmlMode) {
            PrepareLine(state);
            Dispatch(state);
        }
        if (!state.line.empty() || state.htmlMode) lines[write++] = std::move(state.line);
        state.line.clear();
    }
    lines.resize(write);

    if (!state.pending.empty()) lines.push_back(state.pending);
    state.headingList += "</span>";
    PlaceHeadingList(lines, state.headingList);

    if (log != nullptr) log->Log("G:       | \xE2\x80\xA6 convert done");
}

}  // namespace velko
