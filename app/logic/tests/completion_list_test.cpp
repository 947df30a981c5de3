// The completion list read from autocomplete.list, byte for byte.

#include "completion_list.h"

#include <gtest/gtest.h>

namespace velko {

// Failed comparisons show the bytes escaped.
void PrintTo(const CompletionEntry& entry, std::ostream* out) {
    *out << ::testing::PrintToString(entry.token) << " -> " << ::testing::PrintToString(entry.text);
}
void PrintTo(const CompletionInsertion& insertion, std::ostream* out) {
    *out << ::testing::PrintToString(insertion.bytes) << " caret " << insertion.caret;
}

}  // namespace velko

using namespace velko;

namespace {

using Entries = std::vector<CompletionEntry>;

TEST(CompletionListTest, ReadsTokensAndTheirTextLines) {
    const struct {
        const char* name;
        std::vector<std::string> lines;
        Entries entries;
    } cases[] = {
        {"default", {"p", "=<p>|</p>"}, {{"p", "<p>|</p>"}}},
        {"multi-line", {"ul", "=<ul>", "=</ul>"}, {{"ul", "<ul>\n</ul>"}}},
        {"token without text dropped", {"x", "y", "=Y"}, {{"y", "Y"}}},
        {"text before any token dropped", {"=lost", "a", "=A"}, {{"a", "A"}}},
        {"empty text kept", {"e", "="}, {{"e", ""}}},
        {"last token without text dropped", {"a", "=A", "b"}, {{"a", "A"}}},
        {"empty lines between entries",
         {"", "a", "=A", "", "b", "", "c", "=C"},
         {{"a", "A"}, {"c", "C"}}},
        // An empty line leaves nothing pending: a text line after it still goes on.
        {"text after an empty line", {"a", "=A", "", "=B"}, {{"a", "A\nB"}}},
        {"equals inside the text", {"eq", "==x=y"}, {{"eq", "=x=y"}}},
        {"nothing", {}, {}},
        // Bytes that are not UTF-8 (Latin-1, a cut sequence, a lone continuation byte, NUL)
        // stay as they are, in tokens and in texts.
        {"bytes that are not UTF-8",
         {"caf\xE9", "=<b>caf\xE9|</b>", "\xE2\x82", "=\x80\xFF", std::string("nul\0x", 5),
          std::string("=a\0b", 4)},
         {{"caf\xE9", "<b>caf\xE9|</b>"},
          {"\xE2\x82", "\x80\xFF"},
          {std::string("nul\0x", 5), std::string("a\0b", 3)}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ParseCompletionList(c.lines), c.entries);
    }
}

TEST(CompletionListTest, TheFirstBarMarksTheCaretInBytes) {
    const struct {
        std::string text, bytes;
        std::size_t caret;
    } cases[] = {
        {"<p>|</p>", "<p></p>", 3},
        {"<br>", "<br>", 4},
        {"|x", "x", 0},
        {"x|", "x", 1},
        {"a|b|c", "ab|c", 1},  // only the first bar
        {"", "", 0},
        {"\xC3\xA4|\xC3\xB6", "\xC3\xA4\xC3\xB6", 2},  // offsets count bytes, not characters
        {"\xE9\xE2\x82|\xFF", "\xE9\xE2\x82\xFF", 3},
        {"<table>\n  <tr>|</tr>\n</table>", "<table>\n  <tr></tr>\n</table>", 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(InsertionOf({"t", c.text}), (CompletionInsertion{c.bytes, c.caret}));
    }
}

}  // namespace
