// The link check over a small site on disk with planted broken links and anchors: what is
// reported, in which words and order, and what is not.

#include "link_check.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "file_io.h"
#include "velko_error.h"

namespace velko::linkcheck {
namespace {

// Each test runs on a fresh fixture object with its own directory tree, so files and symbolic
// links planted by one test never reach another. The site root lies one level below the temporary
// directory, which leaves room for things outside the site.
class LinkCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the generated name over the X characters, so the template has to be a
        // writable array and not a string literal.
        char tmpl[] = "/tmp/velko-link-check-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        // The trailing slash matters: file and directory names are appended to out_ directly.
        out_ = dir_ + "/website/";
        MakeDirectories(out_ + "sub");
        MakeDirectories(out_ + "img");
        // Gets no index page in any test, so a link to "empty/" has nothing to open.
        MakeDirectories(out_ + "empty");
    }
    void TearDown() override {
        std::error_code ignored;
        // The error_code overload reports failure without throwing, and symbolic links are removed
        // rather than followed, so the loop made by one of the tests does no harm here.
        std::filesystem::remove_all(dir_, ignored);
    }

    // `name` is relative to the site root; the tests use only subdirectories that SetUp has made.
    void Write(const std::string& name, const std::string& text) {
        WriteFileAtomic(out_ + name, text);
    }

    std::string dir_;
    std::string out_;
};

TEST_F(LinkCheckTest, ReportsEveryBrokenLinkAndAnchorByPageAndLine) {
    // The numbers at the line ends are line numbers within the page, one per "\n"; the expected
    // reports depend on them, so a line added in the middle shifts the later ones. The comment and
    // the script hold link text that must not be reported, yet their lines still count. "#",
    // "#top" and an empty href are accepted without a matching id, and "%61bout.html" decodes to
    // "about.html".
    Write("index.html",
          "<!doctype html>\n"
          "<link rel=stylesheet href=\"style.css\">\n"                                // 2 ok
          "<h1 id=\"local\">Home</h1>\n"                                              // 3
          "<a href=\"about.html\">a</a> <a href=\"missing.html\">m</a>\n"             // 4 missing
          "<a href=\"about.html#team\">t</a> <a href=\"about.html#nope\">n</a>\n"     // 5 anchor
          "<a href=\"#local\">l</a> <a href=\"#absent\">x</a> <a href=\"#\">e</a>\n"  // 6
          "<a href=\"sub/\">s</a> <a href=\"sub\">s</a> <a href=\"empty/\">e</a>\n"   // 7 empty/
          "<img src=\"img/logo.png\"> <img src=\"img/logo.pgn\">\n"                   // 8 typo
          "<a href=\"../outside.html\">o</a>\n"                                       // 9
          "<a href=\"https://example.com/x\">w</a> <a href=\"//cdn.example/x.js\">c</a>\n"
          "<a href=\"mailto:someone@example.com\">mail</a>\n"  // 11
          "<a href=\"about.html?x=1&amp;y=2#team\">q</a> <a href=\"about.html#top\">top</a>\n"
          "<a href=\"\">self</a> <a href=\"%61bout.html\">pct</a> <a href=\" about.html \">sp</a>\n"
          "<!-- <a href=\"commented.html\"> -->\n"                                            // 14
          "<script>var s = '<a href=\"inscript.html\">';</script>\n"                          // 15
          "<a href=\"sub/page.html#sec\">sec</a> <a href=\"sub/page.html#Sec\">case</a>\n"  // 16
          // Anchors of one length and one ending that differ in their first bytes.
          "<a href=\"about.html#founders-of-the-team\">f</a>\n"
          "<a href=\"about.html#builders-of-the-team\">b</a>\n");  // 18
    Write("about.html", "<div id=\"team\"></div><p id=\"founders-of-the-team\">\n");
    Write("style.css", "a { color: red }\n");
    Write("img/logo.png", "png");
    // The same target resolves differently by its form: "../index.html" climbs to the site root,
    // "/about.html" starts there, and "about.html" means sub/about.html.
    Write("sub/index.html",
          "<a href=\"index.html\">self</a>\n"  // sub/index.html itself
          "<a href=\"../index.html#local\">up</a>\n"
          "<a href=\"/about.html\">root</a>\n"
          "<a href=\"about.html\">wrong level</a>\n");  // 4: sub/about.html does not exist
    // A name attribute on an anchor element counts as a target like an id; the match is
    // case-sensitive, so "#sec" is found and "#Sec" is not.
    Write("sub/page.html", "<a name=\"sec\"></a>\n");

    const LinkCheckResult result = CheckSiteLinks(out_, {});
    // Lines follow numeric order within a page: 16 comes after 9, where sorting the report as text
    // would put it before 4.
    const std::vector<std::string> expected = {
        "index.html:4: broken link \"missing.html\" (no such file)",
        "index.html:5: broken link \"about.html#nope\" (no such anchor)",
        "index.html:6: broken link \"#absent\" (no such anchor)",
        "index.html:7: broken link \"empty/\" (no such file)",
        "index.html:8: broken link \"img/logo.pgn\" (no such file)",
        "index.html:9: broken link \"../outside.html\" (outside the output directory)",
        "index.html:16: broken link \"sub/page.html#Sec\" (no such anchor)",
        "index.html:18: broken link \"about.html#builders-of-the-team\" (no such anchor)",
        "sub/index.html:4: broken link \"about.html\" (no such file)",
    };
    EXPECT_EQ(result.lines, expected);
    EXPECT_EQ(result.pages, 4);
    EXPECT_EQ(result.broken, 9);
    EXPECT_EQ(result.externalLinks, 3);
    // Repeated targets count each time: 23 links in index.html and 4 in sub/index.html. The 3
    // external ones are the https, "//" and mailto links.
    EXPECT_EQ(result.internalLinks, 27);
    EXPECT_EQ(LinkCheckSummary(result),
              "4 pages, 27 internal links, 3 external links (not fetched), 9 broken");
}

TEST_F(LinkCheckTest, ListsExternalLinksOnlyWhenAskedAndNeverCountsThemBroken) {
    Write("index.html",
          "<a href=\"https://example.com/\">w</a>\n<script src=\"//cdn.example/x.js\"></script>\n"
          "<a href=\"JAVASCRIPT:void(0)\">j</a> <img src=\"data:image/png;base64,AA\">\n"
          "<a href=\"ed2k-9.x+:y\">a scheme may hold digits, + - .</a>\n");
    LinkCheckOptions options;
    options.listExternal = true;
    const LinkCheckResult listed = CheckSiteLinks(out_, options);
    EXPECT_EQ(listed.lines, (std::vector<std::string>{
                                "index.html:1: external link \"https://example.com/\"",
                                "index.html:2: external link \"//cdn.example/x.js\"",
                                "index.html:3: external link \"JAVASCRIPT:void(0)\"",
                                "index.html:3: external link \"data:image/png;base64,AA\"",
                                "index.html:4: external link \"ed2k-9.x+:y\"",
                            }));
    EXPECT_EQ(listed.broken, 0);
    // The summary uses the singular for one page but the plural for zero links.
    EXPECT_EQ(LinkCheckSummary(listed),
              "1 page, 0 internal links, 5 external links (not fetched), 0 broken");
    // The same site with default options gives no lines, so external links appear only through
    // listExternal.
    EXPECT_TRUE(CheckSiteLinks(out_, {}).lines.empty());
}

TEST_F(LinkCheckTest, AnchorsAreCheckedOnlyInPagesAndHtmFilesArePages) {
    Write("index.html", "<a href=\"doc.htm#part\">d</a> <a href=\"img/logo.png#x\">i</a>\n");
    Write("doc.htm", "<p id=\"other\">\n");
    Write("img/logo.png", "<p id=\"x\">");
    const LinkCheckResult result = CheckSiteLinks(out_, {});
    EXPECT_EQ(
        result.lines,
        (std::vector<std::string>{"index.html:1: broken link \"doc.htm#part\" (no such anchor)"}));
    // index.html and doc.htm; the .png is not counted as a page although its content is markup.
    EXPECT_EQ(result.pages, 2);
}

TEST_F(LinkCheckTest, AnOutputDirectoryThatIsMissingOrAFileIsAnErrorNamingIt) {
    WriteFileAtomic(dir_ + "/plain", "x");
    // The directories are passed without a trailing slash, but the messages show one.
    const struct {
        std::string dir, message;
    } cases[] = {
        {dir_ + "/nowhere",
         "the output directory '" + dir_ + "/nowhere/' does not exist: generate the site first"},
        {dir_ + "/plain", "the output directory '" + dir_ + "/plain/' is a file"},
    };
    for (const auto& c : cases) {
        try {
            CheckSiteLinks(c.dir, {});
            // Reached only if nothing was thrown; the failure is not fatal, so the remaining case
            // still runs.
            ADD_FAILURE() << "no error for " << c.dir;
        } catch (const VelkoError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

TEST_F(LinkCheckTest, SymbolicLinksCountAsWhatTheyReachAndLoopsEnd) {
    Write("about.html", "<p id=\"team\">\n");
    Write("sub/page.html", "<p id=\"s\">\n");
    Write("page one.html", "");
    Write("50%off.html", "");  // a "%" without two hex digits is no escape
    // A relative link target is resolved from the directory holding the link, so this one reaches
    // about.html in the site root.
    ASSERT_EQ(::symlink("about.html", (out_ + "alias.html").c_str()), 0);
    // The link itself exists but its target is never written, so it must be reported as no such
    // file.
    ASSERT_EQ(::symlink("nothing.html", (out_ + "dangling.html").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (out_ + "docs").c_str()), 0);
    ASSERT_EQ(::symlink("..", (out_ + "sub/up").c_str()), 0);  // a loop back to the top
    Write("index.html",
          "<a href=\"alias.html#team\"></a>\n<a href=\"dangling.html\"></a>\n"
          "<a href=\"docs/page.html#s\"></a>\n<a href=\"page%20one.html\"></a>\n"
          "<a href=\"50%off.html\"></a>\n");
    // The page count is not checked here, so the test does not fix how aliased pages are counted.
    const LinkCheckResult result = CheckSiteLinks(out_, {});
    EXPECT_EQ(
        result.lines,
        (std::vector<std::string>{"index.html:2: broken link \"dangling.html\" (no such file)"}));
}

TEST_F(LinkCheckTest, ManyPagesGiveTheSameReportAsOne) {
    // Enough pages for several workers: the report stays in page and line order.
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        char name[32];
        // Zero padding makes name order equal number order; unpadded, p10 would sort before p2.
        std::snprintf(name, sizeof name, "p%03d.html", i);
        Write(name,
              "<a href=\"p000.html#a\" id=a>\n<a href=\"gone" + std::to_string(i) + ".html\">\n");
        expected.push_back(std::string(name) + ":2: broken link \"gone" + std::to_string(i) +
                           ".html\" (no such file)");
    }
    // Each page is closed after reading: a small limit of open files is enough.
    struct rlimit before;
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &before), 0);
    struct rlimit small = before;
    // Only the soft limit is lowered, far below the 300 pages; the hard limit stays, so the old
    // value can be restored without privileges.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
    LinkCheckResult result;
    // An exception is turned into a test failure here so that the limit is still restored;
    // otherwise later tests in this process would run with 64 descriptors.
    try {
        result = CheckSiteLinks(out_, {});
    } catch (const std::exception& error) {
        ADD_FAILURE() << error.what();
    }
    ::setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(result.lines, expected);
    EXPECT_EQ(result.pages, 300);
}

}  // namespace
}  // namespace velko::linkcheck
