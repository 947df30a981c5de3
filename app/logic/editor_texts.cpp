/*
 * Converts between file bytes and editor text, decodes typed escapes, reads and writes colours,
 * and builds the markup that the insert commands put into a page. The functions keep no state and
 * touch neither files nor the editor; each result depends on the arguments alone. Replace-list
 * entries are split before DecodeEscapes runs on the two halves, and ParseColor relies on
 * LooksLikeColor having accepted the text.
 */
#include "editor_texts.h"

#include <array>
#include <string_view>

#include "line_list.h"
#include "page_tree.h"

namespace velko {

std::string ToEditorText(const std::string& bytes) {
    LineList lines = LineList::FromText(bytes);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string FromEditorText(const std::string& text) {
    // The editor's lines are the pieces between its line breaks, so a text ending in a break has
    // an empty last line, which is written like every other. (Only an empty editor has no line:
    // it gives an empty file.)
    LineList lines = LineList::FromText(text);
    // FromText does not report the empty piece after a final break, so it is added here: "a" is
    // written as "a\n", and "a\n" as "a\n\n".
    if (text.ends_with('\n') || text.ends_with('\r')) lines.push_back("");
    return lines.Text();
}

namespace {

// Copies into a new string and goes on behind each match, so text just put in is not searched
// again in the same pass. `from` must not be empty: the search would then never advance.
void ReplaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found; (found = text.find(from, start)) != std::string::npos;
         start = found + from.size()) {
        out.append(text, start, found - start);
        out.append(to);
    }
    out.append(text, start, std::string::npos);
    text = std::move(out);
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsOneOf(const std::string& extension, std::initializer_list<std::string_view> list) {
    for (std::string_view entry : list)
        if (extension == entry) return true;
    return false;
}

}  // namespace

std::string DecodeEscapes(std::string text) {
    // The order matters. Two backslashes and an "n" become a backslash and a line feed; with the
    // backslash pass first, they would shrink to "\n" and end as a line feed alone.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 7> kPasses = {{
        {"\\:", "="},
        {"\\b", "\b"},
        {"\\t", "\t"},
        {"\\n", "\n"},
        {"\\f", "\f"},
        {"\\r", "\r"},
        {"\\\\", "\\"},
    }};
    for (const auto& [from, to] : kPasses) ReplaceAll(text, from, to);
    return text;
}

ReplaceEntry SplitReplaceEntry(const std::string& line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) return {"", DecodeEscapes(line)};
    // Splitting before decoding lets "\:" stand for an equals sign inside the find text: "a\:b=c"
    // finds "a=b" and puts in "c".
    return {DecodeEscapes(line.substr(0, equals)), DecodeEscapes(line.substr(equals + 1))};
}

bool LooksLikeColor(const std::string& text) {
    return !text.empty() && text[0] == '#' && (text.size() == 7 || text.size() == 4);
}

Rgb ParseColor(const std::string& text) {
    // Needs at least one byte, since substr(1) throws on an empty text.
    std::string digits = text.substr(1);
    // "#1af" becomes "11aaff", which gives 17, 170 and 255.
    if (digits.size() == 3)
        digits = {digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
    int value[6];
    for (std::size_t i = 0; i < 6; ++i) {
        // A position past the end counts as a bad digit, so a text that is too short gives black
        // too.
        value[i] = i < digits.size() ? HexDigit(digits[i]) : -1;
        if (value[i] < 0) return {};
    }
    return {value[0] * 16 + value[1], value[2] * 16 + value[3], value[4] * 16 + value[5]};
}

std::string ColorText(Rgb color) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int part : {color.red, color.green, color.blue}) {
        // High half first: 171 is 10 and 11, written "AB". The mask keeps the index inside kDigits
        // even for a part above 255.
        text += kDigits[(part >> 4) & 15];
        text += kDigits[part & 15];
    }
    return text;
}

InternalLink InternalLinkText(const std::string& currentFile, const std::string& page,
                              std::size_t number) {
    const std::string k = std::to_string(number);
    const std::string_view openExtension = FileExtension(currentFile);
    const bool linkForm = openExtension == ".html" ||
                          (openExtension == ".source" && FileExtension(page) == ".source");
    // The page's name is not in the text, only its number, used twice: 3 gives "pageref3" and
    // "nameref3".
    if (linkForm) return {"*velko_ilink*{{**pageref" + k + "**#_#**nameref" + k + "**}}", true};
    return {"**pageref" + k + "**,**nameref" + k + "**", false};
}

std::vector<std::string> DefaultObjectLines(const std::string& outputPrefix) {
    return {"images=" + outputPrefix + "images", "tables=tables", "imports=imports"};
}

std::string ObjectInsertText(const std::string& directory, const std::string& fileName,
                             const std::string& title, const std::string& alt,
                             const std::string& outputPrefix) {
    // Lower case lets "CAT.PNG" count as a picture.
    const std::string extension = AsciiLower(FileExtension(fileName));
    // With the prefix "out/", the file "cat.png" in "out/images" gets the path "images/cat.png".
    // This branch always returns, so an ".html" file inside the output directory gives its plain
    // path and not an import.
    if (directory.compare(0, outputPrefix.size(), outputPrefix) == 0) {
        const std::string path = directory.substr(outputPrefix.size()) + "/" + fileName;
        const std::string parameters = "{{" + path + "|" + title + "|" + alt + "}}";
        if (IsOneOf(extension, {".png", ".jpg", ".jpeg", ".gif", ".svg"}))
            return "*velko_image*" + parameters;
        if (IsOneOf(extension, {".mpg", ".mpeg", ".mp4", ".avi", ".ogg", ".3gp"}))
            return "*velko_video*" + parameters;
        if (IsOneOf(extension, {".mp3", ".wav"})) return "*velko_audio*" + parameters;
        return path;
    }
    const std::string path = directory + "/" + fileName;
    if (IsOneOf(extension, {".table", ".import", ".html"})) return "**@import**{{" + path + "}}";
    return path;
}

}  // namespace velko
