#pragma once

// The texts the editor commands compute, without an editor: escape sequences, colours, the
// internal link, the object text and the replace-list entries. Texts are bytes.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace velko {

// File bytes as editor text: the lines joined by LF, no final line end.
std::string ToEditorText(const std::string& bytes);
// Editor text as file bytes: every line followed by LF, the last one included.
std::string FromEditorText(const std::string& text);

// Decodes the escapes of the search box and the replace list in seven replace-all passes, one
// after the other: "\:" to "=", "\b" to backspace, "\t" to tab, "\n" to line feed, "\f" to form
// feed, "\r" to carriage return and, last, "\\" to one backslash. A pass also sees what earlier
// passes produced, so "\\t" becomes a backslash and a tab.
std::string DecodeEscapes(std::string text);

// The second line of the "please specify" messages: the escapes as the user types them.
inline constexpr const char* kEscapesHelp =
    "\\:\xE2\x86\x92=, \\b\xE2\x86\x92#8, \\t\xE2\x86\x92#9, \\n\xE2\x86\x92#10, "
    "\\f\xE2\x86\x92#12, \\r\xE2\x86\x92#13, \\\\\xE2\x86\x92\\";

// One entry of the replace list, split at its first "=" and decoded. A line without "=" has an
// empty find text and the whole line as replacement.
struct ReplaceEntry {
    std::string find;
    std::string replacement;
};
ReplaceEntry SplitReplaceEntry(const std::string& line);

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// Whether a selected text is an old colour to start the colour dialog with: it starts with "#"
// and is 7 or 4 bytes long. Its digits are read as "#RRGGBB" or "#RGB" (each digit doubled);
// digits that are not hexadecimal give black.
bool LooksLikeColor(const std::string& text);
Rgb ParseColor(const std::string& text);
// "#" and six upper-case hexadecimal digits.
std::string ColorText(Rgb color);

// The text the internal-link command inserts for reference number `number`: the link form
// when the open file is ".html", or when it and the linked page are both ".source"; the names
// form otherwise.
struct InternalLink {
    std::string text;
    bool linkForm = false;
};
InternalLink InternalLinkText(const std::string& currentFile, const std::string& page,
                              std::size_t number);

// The lines of a new objects.list; `outputPrefix` is output_dir with its final "/".
std::vector<std::string> DefaultObjectLines(const std::string& outputPrefix);

// What the object command inserts for the file `fileName` in `directory`: inside the output
// directory the site path, wrapped for pictures, videos and sounds; outside it an import for
// ".table", ".import" and ".html" files; else the plain path.
std::string ObjectInsertText(const std::string& directory, const std::string& fileName,
                             const std::string& title, const std::string& alt,
                             const std::string& outputPrefix);

}  // namespace velko
