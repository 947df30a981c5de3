#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velko {

// An ordered list of text lines held as byte strings. Bytes pass unchanged: UTF-8, invalid
// UTF-8 and NUL bytes alike.
//  - Text() is every line followed by LF, the last one included.
//  - SetText() splits at CR LF, LF or CR; a final line break adds no empty line.
class LineList : public std::vector<std::string> {
  public:
    LineList() = default;
    LineList(std::initializer_list<std::string> lines) : std::vector<std::string>(lines) {}
    explicit LineList(std::vector<std::string> lines)
        : std::vector<std::string>(std::move(lines)) {}

    static LineList FromText(std::string_view text);

    std::string Text() const;
    // Text() with another line end after every line (the tree writes CR LF).
    std::string Text(std::string_view lineEnd) const;
    void SetText(std::string_view text);

    // Index of the first line equal to `line` ignoring ASCII case, or -1.
    long IndexOf(std::string_view line) const;

    // Reads the file whole as bytes; raises VelkoError naming the file when it cannot.
    void LoadFromFile(const std::string& path);
    // Writes Text() atomically; raises VelkoError naming the file when it cannot.
    void SaveToFile(const std::string& path) const;
};

// Splits text into lines by the LineList rules, appending to `out`.
void SplitLines(std::string_view text, std::vector<std::string>& out);

// ASCII-only case-insensitive comparison, the rule for every name and line lookup.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string AsciiLower(std::string_view text);

}  // namespace velko
