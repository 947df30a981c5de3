// Headings with their anchors and heading-list entries, blockquotes, div start and end lines,
// and the class-list lines that set the class suffixes every construct uses.

#include <string>

#include "conversion_state.h"

namespace velko::markdown {

namespace {

void StripTrailing(std::string& text, char c) {
    std::size_t end = text.size();
    while (end > 0 && text[end - 1] == c) --end;
    text.resize(end);
}

// Replaces the class list by the pieces of `text` split at "|". Spaces belong to a piece and
// an empty piece is an empty entry, so a trailing "|" adds an empty last entry; an empty text
// gives an empty list. A piece that begins with a double quote runs to the closing quote, a
// doubled quote inside standing for one; text after the closing quote up to the next "|"
// forms a piece of its own.
void SetClassList(ConversionState& state, std::string_view text) {
    std::vector<std::string>& list = state.classList;
    list.clear();
    const std::size_t n = text.size();
    std::size_t i = 0;
    bool afterPiece = false;
    while (i < n) {
        if (afterPiece && text[i] == '|') ++i;
        if (i >= n) {
            list.emplace_back();  // the text ended with "|"
            break;
        }
        if (text[i] == '"') {
            std::string piece;
            std::size_t j = i + 1;
            while (j < n) {
                if (text[j] == '"') {
                    if (j + 1 < n && text[j + 1] == '"') {
                        piece += '"';
                        j += 2;
                        continue;
                    }
                    break;
                }
                piece += text[j];
                ++j;
            }
            list.push_back(std::move(piece));
            i = j + 1;  // past the closing quote (or the end of an unclosed piece)
        } else {
            std::size_t j = text.find('|', i);
            if (j == std::string_view::npos) j = n;
            list.emplace_back(text.substr(i, j - i));
            i = j;
        }
        afterPiece = true;
    }
}

}  // namespace

// "#" .. "#######": the level is the number of leading "#"; the rest is the title, untrimmed.
void ConvertHeading(ConversionState& state) {
    std::string& line = state.line;
    std::size_t level = 0;
    while (level < line.size() && line[level] == '#') ++level;
    const std::string_view title = std::string_view(line).substr(level);
    const std::string levelText = std::to_string(level);
    const std::string counterText = std::to_string(state.headingCounter);
    const std::string_view base = state.baseClass;

    if (level >= 2) {
        std::string& list = state.headingList;
        list += "<a class=\"";
        list += base;
        list += " headinglevel";
        list += levelText;
        list += "\" href=\"#_hn";
        list += counterText;
        list += '_';
        list += state.pageName;
        list += "\">";
        list += title;
        list += "</a>";
    }

    std::string& out = state.scratch;
    out.clear();
    out += state.pending;
    out += "<h";
    out += levelText;
    out += " class=\"";
    out += base;
    AppendClassSuffix(state, 0, out);
    out += "\">  <a class=\"";
    out += base;
    out += "\" name=\"_hn";
    out += counterText;
    out += '_';
    out += state.pageName;
    out += "\"></a>";
    out += title;
    out += "</h";
    out += levelText;
    out += '>';
    TakeScratch(state);

    state.pending.clear();
    state.listDepth = 0;
    ++state.headingCounter;
}

// ">text": closes the open block in front and opens a blockquote.
void ConvertBlockquote(ConversionState& state) {
    std::string& out = state.scratch;
    out.clear();
    out += state.pending;
    out += "<blockquote class=\"";
    out += state.baseClass;
    AppendClassSuffix(state, 0, out);
    out += "\">";
    out.append(state.line, 1);
    TakeScratch(state);
    state.pending = "</blockquote>";
    state.listDepth = 0;
}

// "=(" lines: "=((a|b" sets the class list, "=(#id" and "=(classes" open a div.
void ConvertDivStart(ConversionState& state) {
    std::string& line = state.line;
    line.erase(0, 2);
    StripTrailing(line, '=');
    if (!line.empty() && line[0] == '(') {
        SetClassList(state, std::string_view(line).substr(1));
        line.clear();
        return;
    }
    std::string& out = state.scratch;
    out.clear();
    out += "<div class=\"";
    out += state.baseClass;
    if (!line.empty() && line[0] == '#') {
        out += "\" id=\"";
        out.append(line, 1);
    } else {
        out += ' ';
        out += line;
    }
    out += "\">";
    TakeScratch(state);
    ClosePendingInFront(state);
}

// "=)" lines: "=))" empties the class list, anything else closes a div.
void ConvertDivEnd(ConversionState& state) {
    std::string& line = state.line;
    line.erase(0, 2);
    StripTrailing(line, '=');
    if (!line.empty() && line[0] == ')') {
        state.classList.clear();
        line.clear();
        return;
    }
    std::string& out = state.scratch;
    out.clear();
    out += "</div><!-- Div: ";
    out += line;
    out += " -->";
    TakeScratch(state);
    ClosePendingInFront(state);
}

}  // namespace velko::markdown
