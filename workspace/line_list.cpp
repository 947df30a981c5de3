/*
 * Cuts text into lines, joins them again, and compares text without regard to ASCII case. SetText
 * relies on SplitLines, and both FromText and LoadFromFile go through SetText. The kind of line
 * break is not remembered, so loading and saving a file turns CR LF into LF.
 */
#include "line_list.h"

#include "file_io.h"

namespace velko {

void SplitLines(std::string_view text, std::vector<std::string>& out) {
    size_t start = 0;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        const char c = text[i];
        if (c == '\n' || c == '\r') {
            out.emplace_back(text.substr(start, i - start));
            // CR LF is one break, so "a\r\nb" gives two lines, while "a\n\nb" gives three with an
            // empty one in the middle.
            i += (c == '\r' && i + 1 < n && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    // Text ending in a break leaves nothing here: "a\n" gives one line, and empty text none.
    if (start < n) out.emplace_back(text.substr(start));
}

LineList LineList::FromText(std::string_view text) {
    LineList list;
    list.SetText(text);
    return list;
}

std::string LineList::Text() const {
    return Text("\n");
}

std::string LineList::Text(std::string_view lineEnd) const {
    size_t size = 0;
    for (const auto& line : *this) size += line.size() + lineEnd.size();
    std::string text;
    text.reserve(size);
    for (const auto& line : *this) {
        text += line;
        text += lineEnd;
    }
    return text;
}

void LineList::SetText(std::string_view text) {
    clear();
    SplitLines(text, *this);
}

long LineList::IndexOf(std::string_view line) const {
    for (size_t i = 0; i < size(); ++i)
        if (EqualsIgnoreCase((*this)[i], line)) return static_cast<long>(i);
    return -1;
}

void LineList::LoadFromFile(const std::string& path) {
    SetText(ReadFile(path));
}

void LineList::SaveToFile(const std::string& path) const {
    WriteFileAtomic(path, Text());
}

static inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

}  // namespace velko
