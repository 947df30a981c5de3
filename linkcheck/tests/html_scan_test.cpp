// The link tokenizer: a table of the constructs that decide where a tag and its attributes are,
// and a differential run against a full HTML5 parser (gumbo) over real pages.

#include "html_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "gumbo_reference.h"

namespace velko::linkcheck {
namespace {

using reference::Collect;
using reference::Found;
using reference::GumboScan;

// Runs the tokenizer over one page and returns what it reported, in report order. Collect copies
// each value into its own string, so the result stays valid after `page` is gone, although Collect
// itself holds only a view of it.
Found Scan(std::string_view page) {
    Collect collect(page);
    ScanHtml(page, collect);
    return collect.found;
}

// `name` becomes part of the test's name, which GoogleTest requires to be unique and made of ASCII
// letters, digits or underscores. `html` is a C string, so a page ends at its first NUL byte.
// `expected` is in page order, because the table test compares without sorting.
struct ScanCase {
    const char* name;
    const char* html;
    Found expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScanCase. It makes a failure show the case's name instead of a dump of the struct.
void PrintTo(const ScanCase& scanCase, std::ostream* out) {
    *out << scanCase.name;
}

class HtmlScanTable : public ::testing::TestWithParam<ScanCase> {};

TEST_P(HtmlScanTable, ReportsTheAttributesABrowserWouldSee) {
    EXPECT_EQ(Scan(GetParam().html), GetParam().expected) << GetParam().html;
}

const ScanCase kScanCases[] = {
    {"QuotingStyles",
     "<a href=\"a.html\" id='x'><img src=b.png name=n>",
     {"href=a.html@1", "id=x@1", "src=b.png@1", "name=n@1"}},
    {"NamesIgnoreCaseAndBlanksAroundEquals",
     "<A HREF = \"a.html\" Id\n=\n'x'>",
     {"href=a.html@1", "id=x@3"}},
    {"LineOfTheValue", "<p>\n<a\n  href=\"a.html\">\n</a>", {"href=a.html@3"}},
    {"CommentsHideTags", "<!-- <a href=\"c.html\"> --><a href=\"d.html\">", {"href=d.html@1"}},
    {"CommentEndsOnlyAtDashDashGt", "<!-- a -- > <a href=x> --!><a href=y>", {"href=y@1"}},
    {"AbruptComments", "<!--><a href=a><!---><a href=b>", {"href=a@1", "href=b@1"}},
    {"DoctypeAndBogusComments",
     "<!DOCTYPE html><?xml href=\"p\"?></ <a href=q><a href=r>",
     {"href=r@1"}},
    {"ScriptAndStyleAreText",
     "<script>document.write('<a href=\"s.html\">')</script ><style>a[href=\"t\"]{}</STYLE><a "
     "href=u>",
     {"href=u@1"}},
    {"OnlyTheMatchingEndTagEndsRawText",
     "<script>x = '</scripty><a href=v>'</script><a href=w>",
     {"href=w@1"}},
    {"EscapedScriptThatOpensAScriptEndsAfterItsArrow",
     "<script><!--<script></script><a href=in>--></script><a href=a>"
     "<script><!-- </SCRIPT ><a href=b><script><!--><script></script><a href=c>",
     {"href=a@1", "href=b@1", "href=c@1"}},
    {"TitleAndTextareaAreText",
     "<title><a href=t1></title><textarea><a href=t2></textarea><a id=z>",
     {"id=z@1"}},
    {"PlaintextEndsTokenizing", "<a href=p><plaintext><a href=q>", {"href=p@1"}},
    {"CharacterReferencesDecoded",
     "<a href=\"a.html?x=1&amp;y=2&#38;z&#x3D;3&quot;&copy;&ampx\">",
     {"href=a.html?x=1&y=2&z=3\"&copy;&ampx@1"}},
    {"ReferencesWithoutSemicolon",
     "<a href=\"&lt=&gt.&amp9&quot0&#x800;&#0;\">",
     {"href=&lt=>.&amp9&quot0\xE0\xA0\x80\xEF\xBF\xBD@1"}},
    {"ReferencesToC1ControlsAndSurrogates",
     "<a href=\"&#x80;&#150;&#x81;&#159&#xD800;\">",
     {"href=\xE2\x82\xAC\xE2\x80\x93\xC2\x81\xC5\xB8\xEF\xBF\xBD@1"}},
    {"FirstOfTwoEqualAttributesWins", "<a href=a href=b id=1 ID=2>", {"href=a@1", "id=1@1"}},
    {"EndTagAttributesAreDropped", "</a href=x><a href=y>", {"href=y@1"}},
    {"SelfClosingAndSlashes",
     "<img src=a.png/><img/src=b.png/><br/>",
     {"src=a.png/@1", "src=b.png/@1"}},
    {"EmptyAndMissingValues", "<a href id=\"\" name=>", {"href=@1", "id=@1", "name=@1"}},
    {"MissingValueIsAtTheName", "<a href\n\nid =\n\n>", {"href=@1", "id=@3"}},
    {"TagCutOffByTheEndReportsNothing", "<a href=a><a href=\"b", {"href=a@1"}},
    {"LessThanThatStartsNoTag", "a < b <3 <a href=c>", {"href=c@1"}},
    {"QuotesInsideUnquotedValues", "<a href=a\"b'c>", {"href=a\"b'c@1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, HtmlScanTable, ::testing::ValuesIn(kScanCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The searches for "<" and for a value's closing quote look at 16 bytes at a time and at the
// last few bytes one by one: every case gives the same with text before it that puts each of its
// bytes at every place of a 16-byte step, and so the page's end too.
TEST(HtmlScanSteps, EveryCaseHoldsWhereverItLies) {
    for (const ScanCase& scanCase : kScanCases) {
        // Shifts 1 to 32 go through each offset modulo 16 twice, the second time with one more
        // whole step in front. Shift 0 is the table test itself.
        for (std::size_t shift = 1; shift <= 32; ++shift) {
            // The filler holds neither "<" nor a line break, so it adds no attribute and leaves
            // the expected line numbers as they are.
            const std::string page = std::string(shift, 'x') + scanCase.html;
            EXPECT_EQ(Scan(page), scanCase.expected) << scanCase.name << " after " << shift;
        }
    }
    // Pages whose end or closing quote is the point. The first has its "<" at offset 31, the last
    // byte of the second 16-byte step. In the second the value starts at offset 24 and its quote
    // comes 40 bytes later, after two whole steps and 8 bytes. The last two never close their
    // quote, the final one because a double quote does not end a value opened with a single one,
    // so nothing is reported.
    const struct {
        std::string html;
        Found expected;
    } ends[] = {
        {std::string(31, ' ') + "<", {}},
        {std::string(15, ' ') + "<a href=\"" + std::string(40, 'v') + "\">",
         {"href=" + std::string(40, 'v') + "@1"}},
        {"<a href=\"" + std::string(22, 'v'), {}},
        {"<a href='" + std::string(22, 'v') + "\">", {}},
    };
    for (const auto& end : ends) EXPECT_EQ(Scan(end.html), end.expected) << end.html;
}

// Both lists are sorted because GumboScan walks the tree with a stack and sorts what it finds. The
// order of the reports is therefore not compared here, but values, lines and repeated entries are.
void ExpectSameAsGumbo(const std::string& page, const std::string& what) {
    Found ours = Scan(page);
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, GumboScan(page)) << what;
}

TEST(HtmlScanDifferential, AgreesWithAFullParserOnTrickyPages) {
    const char* pages[] = {
        "<!doctype html><html><head><title>a <b href=x></title>"
        "<script>if (a<b) document.write(\"<a href='no'>\")</script></head>"
        "<body id=top><!-- <img src=hidden.png> --><p><a href=\"one.html#s\" name=n1>1</a>"
        "<a href=two.html?x=1&amp;y=2>2</a><img src='i.png' id=\"pic\">"
        "<textarea><a href=in-textarea></textarea><div id=d1 id=d2><a href=a href=b>x</a></div>"
        "<table><tr><td><a href=cell.html>c</a></td></tr></table>"
        "<style>p{}</style></body></html>",
        "<ul><li><a\nhref\n=\n\"multi\nline.html\"\n>x</a></li></ul><br/><a href=last>"
        "<a\nname\n\nid=\n>no values</a>",
        "<p>1 < 2 and 3 > 2 <a href='q\"uote'>q</a> <a href=\"&#x41;&#66;&lt;&gt;\">e</a>",
    };
    for (const char* page : pages) ExpectSameAsGumbo(page, page);
}

// The repository's documentation and example site sources, read as they are: their ".source"
// pages are HTML or Markdown with HTML inside, the template and fragments HTML.
TEST(HtmlScanDifferential, AgreesWithAFullParserOnTheRepositorysPages) {
    const char* source = std::getenv("VELKO_SOURCE_DIR");
    // ASSERT rather than EXPECT: it leaves the test here, before a null pointer is made into a
    // std::string below.
    ASSERT_NE(source, nullptr);
    int checked = 0;
    for (const char* folder : {"docs/site", "examples/site"}) {
        for (const auto& entry :
             std::filesystem::directory_iterator(std::string(source) + "/" + folder)) {
            const std::string path = entry.path().string();
            const std::string extension = entry.path().extension().string();
            if (extension != ".source" && extension != ".template" && extension != ".div") continue;
            std::ifstream in(path, std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            ExpectSameAsGumbo(text.str(), path);
            ++checked;
        }
    }
    // Without a minimum, folders with no matching file would let the test pass having compared
    // nothing. At least 21 files must have been read over both folders.
    EXPECT_GT(checked, 20);
}

}  // namespace
}  // namespace velko::linkcheck
