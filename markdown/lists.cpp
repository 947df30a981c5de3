// Bulleted, numbered and definition lists: item lines ("-", ".", ";" repeated to the item's
// depth) and further-definitions lines ("::").

#include <string>

#include "conversion_state.h"

namespace velko::markdown {

namespace {

// The three closers share this length, so the pending text of a list can be cut by level without
// parsing it. A closer of another length in CloserOf would break the cut in ConvertListItem.
constexpr std::size_t kCloserLength = 10;  // "</li></ul>", "</li></ol>", "</dd></dl>"

bool IsListMarker(char c) {
    return c == '-' || c == '.' || c == ';';
}

std::string_view CloserOf(char marker) {
    switch (marker) {
        case '-':
            return "</li></ul>";
        case '.':
            return "</li></ol>";
        default:
            return "</dd></dl>";
    }
}

void SetListKind(ConversionState& state, char marker) {
    switch (marker) {
        case '-':
            state.listType = "ul";
            state.itemTag = "li";
            state.itemCloseTag = "li";
            break;
        case '.':
            state.listType = "ol";
            state.itemTag = "li";
            state.itemCloseTag = "li";
            break;
        default:
            // A definition item opens as a term but is closed as a definition, since the "::" in
            // its text has moved it from dt to dd by then.
            state.listType = "dl";
            state.itemTag = "dt";
            state.itemCloseTag = "dd";
            break;
    }
}

void AppendIndent(std::string& out, std::size_t depth) {
    out.append(2 * depth, ' ');
}

// Appends `text` with its first "::" replaced by `first` and every further one by `further`,
// scanning left to right once.
void AppendWithDefinitions(std::string& out, std::string_view text, std::string_view first,
                           std::string_view further) {
    std::size_t from = 0;
    bool seen = false;
    for (;;) {
        const std::size_t at = text.find("::", from);
        if (at == std::string_view::npos) break;
        out.append(text, from, at - from);
        out += seen ? further : first;
        seen = true;
        // Both colons are skipped, so ":::" gives one tag followed by a literal ":".
        from = at + 2;
    }
    out.append(text, from);
}

std::string DefinitionTag(const ConversionState& state, std::string_view lead, long position) {
    std::string tag(lead);
    tag += "<dd class=\"";
    tag += state.baseClass;
    AppendClassSuffix(state, position, tag);
    tag += "\">";
    return tag;
}

}  // namespace

// An item line: m markers open, continue or leave lists relative to the depth d before it.
void ConvertListItem(ConversionState& state) {
    const std::string& line = state.line;
    std::size_t markers = 0;
    bool definition = false;
    while (markers < line.size() && IsListMarker(line[markers])) {
        definition = definition || line[markers] == ';';
        ++markers;
    }
    // With mixed markers the last one decides the tags: "-." writes an ol item.
    if (markers > 0) SetListKind(state, line[markers - 1]);

    // The closers of every level, innermost (last marker) first.
    std::string closers;
    closers.reserve(kCloserLength * markers);
    // For "-." this gives "</li></ol></li></ul>", the inner list closing before the outer one.
    for (std::size_t i = markers; i > 0; --i) closers += CloserOf(line[i - 1]);

    const std::string_view text = std::string_view(line).substr(markers);
    const long position = static_cast<long>(markers) - 1;
    const std::size_t depth = state.listDepth;
    const std::string_view base = state.baseClass;

    std::string& out = state.scratch;
    out.clear();
    // The indent uses the depth before this item, so an item that opens a list from depth 0 gets
    // none.
    AppendIndent(out, depth);
    if (markers > depth) {
        out += '<';
        out += state.listType;
        out += " class=\"";
        out += base;
        AppendClassSuffix(state, position, out);
        out += "\">";
    } else if (markers == depth) {
        out += "</";
        out += state.itemCloseTag;
        out += '>';
    } else {
        // pending still holds the previous item's closers, innermost first, so its front belongs
        // to the levels being left. Going from depth 3 to 1 copies 20 characters, which is two
        // closers.
        out.append(state.pending, 0, kCloserLength * (depth - markers));
    }
    out += '<';
    out += state.itemTag;
    out += " class=\"";
    out += base;
    AppendClassSuffix(state, position, out);
    out += "\">";
    // ";term::a::b" puts "</dt>" and a dd start before "a", then "</dd>" and a dd start before
    // "b". The last dd stays open for the closers.
    if (definition) {
        AppendWithDefinitions(out, text, DefinitionTag(state, "</dt>", position),
                              DefinitionTag(state, "</dd>", position));
    } else {
        out += text;
    }
    TakeScratch(state);

    // Depth and pending change only now because the output above needs the values of the previous
    // item.
    state.listDepth = markers;
    state.pending.swap(closers);
    state.listClosers = state.pending;
}

// "::more": further definitions of the current item, indented by the list depth.
void ConvertFurtherDefinitions(ConversionState& state) {
    const std::size_t depth = state.listDepth;
    const std::string tag = DefinitionTag(state, "</dd>", static_cast<long>(depth) - 1);
    std::string& out = state.scratch;
    out.clear();
    AppendIndent(out, depth);
    // Both replacements are the same because the item line has already left its dt. pending is not
    // touched, so the item's closers still end the last dd.
    AppendWithDefinitions(out, state.line, tag, tag);
    TakeScratch(state);
}

}  // namespace velko::markdown
