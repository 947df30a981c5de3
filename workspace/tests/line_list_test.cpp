/*
 * Checks two kinds of line list: LineList splits a text into lines and joins them again, and
 * NameValueList reads lines as name=value pairs to look up and change.
 */
#include <gtest/gtest.h>

#include "line_list.h"
#include "name_value_list.h"

namespace velko {
namespace {

struct SplitCase {
    const char* name;
    std::string text;
    std::vector<std::string> lines;
};

TEST(LineList, SplitsAtEveryLineEndAndAddsNoLineForAFinalBreak) {
    // In "mixed", CRLF ends "a", the lone CR ends an empty line, LF ends "b" and the next LF
    // another empty line. The explicit length 5 in "bytes pass" keeps the zero byte and what
    // follows it in the string.
    const SplitCase cases[] = {
        {"empty", "", {}},
        {"lf", "a\nb\n", {"a", "b"}},
        {"crlf", "a\r\nb\r\n", {"a", "b"}},
        {"cr", "a\rb\r", {"a", "b"}},
        {"no final break", "a\nb", {"a", "b"}},
        {"mixed", "a\r\n\rb\n\nc", {"a", "", "b", "", "c"}},
        {"lone lf", "\n", {""}},
        {"cr then lf pair is one break", "\r\n\r\n", {"", ""}},
        {"lf then cr is two breaks", "\n\r", {"", ""}},
        {"bytes pass", std::string("\xC2\xAB\xFF\0x", 5), {std::string("\xC2\xAB\xFF\0x", 5)}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LineList::FromText(c.text), LineList(c.lines)) << c.name;
    }
}

TEST(LineList, TextEndsEveryLineWithLf) {
    EXPECT_EQ(LineList({"a", "", "b"}).Text(), "a\n\nb\n");
    EXPECT_EQ(LineList().Text(), "");
    EXPECT_EQ(LineList({"x", "y"}).Text("\r\n"), "x\r\ny\r\n");
}

TEST(NameValueList, FollowsTheNameValueRules) {
    NameValueList list = NameValueList::FromText(
        "comment line\n*Title* = Home\n*title*=second\neq=a=b\nempty=\n=nameless\n");
    // The first "=" splits the line and blanks stay on their side; without "=" the whole line is
    // the value.
    EXPECT_EQ(NameOf("*x* =y"), "*x* ");
    EXPECT_EQ(ValueOf("*x* =y"), "y");
    EXPECT_EQ(NameOf("no equals"), "");
    EXPECT_EQ(ValueOf("no equals"), "no equals");
    EXPECT_EQ(list.Value("*TITLE*"), "second");           // the name is "*Title* " with a blank
    EXPECT_EQ(list.Value("*title* "), " Home");           // first match, nothing trimmed
    EXPECT_EQ(list.Value("EQ"), "a=b");
    EXPECT_FALSE(list.IsSet("empty"));
    EXPECT_FALSE(list.IsSet("missing"));
    // Not found, although "=nameless" has an empty name.
    EXPECT_EQ(list.IndexOfName(""), -1);
    EXPECT_EQ(list.IndexOfName("comment line"), -1);

    list.SetValue("EMPTY", "now");
    // The changed line keeps its place and its own spelling of the name; an unknown name goes to
    // the end as the seventh line.
    EXPECT_EQ(list[4], "empty=now");
    list.SetValue("added", "v");
    EXPECT_EQ(list.back(), "added=v");
    EXPECT_EQ(list.size(), 7u);
}

}  // namespace
}  // namespace velko
