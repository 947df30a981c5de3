// Generate from start to end on small projects: every log line, the written pages and copies,
// variables and their precedence, the page header, the template's content marker.

#include <gmock/gmock.h>

#include "call_parts.h"
#include "site_fixture.h"

namespace velko::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kSmallSite = R"(
-- project.velko --
velko.template
index.source
	page1.source
stylesheet.css
head.div
-- velko.template --
<html>
<!-- head -->
<body>
<!-- content -->
</body>
</html>
-- index.source --
*pagename*=Home
<!-- html page -->
<p>*pagename* of **filename**</p>
-- page1.source --
*pagename*=Page 1
*title*=First
<!-- html page -->
<h1>*title*</h1>
-- stylesheet.css --
/* **gendate** **pagename** */
-- head.div --
<title>*pagename*</title>
)";

TEST_F(SiteTest, SmallSiteLogsEveryStepAndWritesPagesAndCopies) {
    Files(kSmallSite);
    const std::vector<std::string> log = Generate();
    EXPECT_THAT(
        log, ElementsAre(
                 "G: === begin ===", "G: directory website/ created",
                 "G:   load global vars \u2026", "G:   generate global vars \u2026",
                 "G:     tag hidden sources \u2026", "G:     menu, sitemap \u2026",
                 "G:       menu entry index.source added", "G:       menu entry page1.source added",
                 "G:  \u2026 global vars created", "G:   copy files and load divs\u2026",
                 "G:   \u2026 template loaded", "G:   copy file stylesheet.css",
                 "G:     stylesheet.css copied", "G:   load div head.div",
                 "G:   found div head.div", "G:   \u2026 div head.div inserted", "G:   \u2026 done",
                 "G:   do pages \u2026", "G:     index.source", "G:       | copy local vars",
                 "G:       | generate local vars", "G:       | add global vars",
                 "G:       | replace vars in source", "G:       | replace vars in template",
                 "G:       | insert in template", "G:       | save as website/index.html",
                 "G:     page1.source", "G:       | copy local vars",
                 "G:       | generate local vars", "G:       | add global vars",
                 "G:       | replace vars in source", "G:       | replace vars in template",
                 "G:       | insert in template", "G:       | save as website/page1.html",
                 "G:     \u2026 done", "G:   \u2026 website done", "G: === generate done ==="));

    // The fragment follows its marker with an empty line after it; the body follows the content
    // marker with its own line break; the header lines are not part of the body.
    EXPECT_EQ(Read("website/index.html"),
              "<html>\n<!-- head -->\n<title>Home</title>\n\n<body>\n<!-- content -->\n"
              "<!-- html page -->\n<p>Home of index</p>\n\n</body>\n</html>\n");
    EXPECT_EQ(Read("website/page1.html"),
              "<html>\n<!-- head -->\n<title>Page 1</title>\n\n<body>\n<!-- content -->\n"
              "<!-- html page -->\n<h1>First</h1>\n\n</body>\n</html>\n");
    // Side files see the global variables only.
    EXPECT_EQ(Read("website/stylesheet.css"), "/* 45000.5 **pagename** */\n");
    EXPECT_FALSE(Exists("website/velko.template"));
    EXPECT_FALSE(Exists("website/head.div"));

    // Progress: maximum is the node count minus 1; position 0 at the start and the end.
    EXPECT_EQ(observer.lastMaximum, 4);
    EXPECT_EQ(observer.positions.front(), 0);
    EXPECT_EQ(observer.positions.back(), 0);
    EXPECT_GT(observer.keepAlives, 0);

    // A second run finds the directory.
    EXPECT_THAT(Generate(), Not(Contains("G: directory website/ created")));
}

TEST_F(SiteTest, GlobalVariablesFromProjectAndRepository) {
    Files(R"(
-- project.velko --
velko.template
index.source
-- velko.template --
<!-- content -->
-- index.source --
*title*=Start
<!--  -->
*title* *author* *shared* *only_repo* *lower*
)");
    // No variables.list: the repository file is not read and step 7 logs nothing.
    Files(R"(
-- repo:variables.repo --
*author*=Repo author
*shared*=repo
*only_repo*=R
)");
    std::vector<std::string> log = Generate();
    EXPECT_EQ(Slice(log, "G:   load global vars \u2026", "G:   generate global vars \u2026").size(),
              2u);
    EXPECT_EQ(ReadLines("website/index.html")[2], "Start *author* *shared* *only_repo* *lower*");

    // variables.list before the repository; the page header before both.
    Files(R"(
-- variables.list --
*title*=Home
*shared*=project
*Lower*=case counts
)");
    log = Generate();
    EXPECT_THAT(Slice(log, "G:   load global vars \u2026", "G:   \u2026 done"),
                ElementsAre("G:   load global vars \u2026", "G:   \u2026 repo vars added",
                            "G:   \u2026 variables added", "G:   \u2026 done"));
    EXPECT_EQ(ReadLines("website/index.html")[2], "Start Repo author project R *lower*");

    // "#no_repo_vars#" compared in lower case switches the repository off.
    Files(R"(
-- variables.list --
#no_repo_vars#=TRUE
*shared*=project
)");
    log = Generate();
    EXPECT_THAT(log, Not(Contains("G:   \u2026 repo vars added")));
    EXPECT_THAT(log, Contains("G:   \u2026 variables added"));
    EXPECT_EQ(ReadLines("website/index.html")[2], "Start *author* project *only_repo* *lower*");
}

TEST_F(SiteTest, PageVariablesAndHeader) {
    Files(R"(
-- project.velko --
velko.template
dir/about.source
-- velko.template --
<title>*title*|**pagename**|**filename**|**fileext**|**filenameext**</title>
<!-- content -->
**filedate**|**filedate_uf**|**@datetime**((**filedate_uf**|yyyy-mm-dd hh:nn))
-- dir/about.source --
note without equals sign

*title*=About us
<!-- Insert variables before and sourcecode behind --> trailing text
<p>*title*</p>
*PageName*=About
*pagename*=Second
)");
    MakeDirectories(projectDir + "/website/dir");
    SetFileModTime(PathOf("dir/about.source"), 1678838400);  // 2023-03-15 00:00:00 UTC
    const std::vector<std::string> log = Generate();
    EXPECT_THAT(log, Contains("G:       | save as website/dir/about.html"));
    // "**filedate**" at midnight is the short date alone.
    EXPECT_THAT(ReadLines("website/dir/about.html"),
                ElementsAre("<title>About us|About|dir/about|.source|dir/about.html</title>",
                            "<!-- content -->",
                            "<!-- Insert variables before and sourcecode behind --> trailing text",
                            "<p>About us</p>", "*PageName*=About", "*pagename*=Second", "",
                            "03/15/23|45000|2023-03-15 00:00"));
}

TEST_F(SiteTest, PageWithoutHeaderAndContentMarkerVariants) {
    Files(R"(
-- project.velko --
velko.template
index.source
-- velko.template --
<html>
<!-- CONTENT -->
</html>
-- index.source --
<!-- no header --> **pagename**|*pagename*
<p>body</p>
)");
    Generate();
    EXPECT_EQ(Read("website/index.html"),
              "<html>\n<!-- CONTENT -->\n<!-- no header --> |*pagename*\n<p>body</p>\n\n</html>\n");

    // A marker with blanks around it is not the marker: the body goes to the top.
    Files(R"(
-- velko.template --
<html>
  <!-- content -->
</html>
)");
    Generate();
    EXPECT_EQ(Read("website/index.html"),
              "<!-- no header --> |*pagename*\n<p>body</p>\n\n<html>\n  <!-- content -->\n"
              "</html>\n");
}

TEST_F(SiteTest, MarkdownFlagOnlyOnTheLineAfterTheHeader) {
    // "<!-- MarkDown -->" as the line that ends the header, or two lines below it: HTML.
    Files(R"(
-- project.velko --
velko.template
a.source
b.source
-- velko.template --
<!-- content -->
-- a.source --
*pagename*=A
<!-- MarkDown -->
# not a heading
-- b.source --
<!-- header end -->
<p>x</p>
<!-- MarkDown -->
)");
    const std::vector<std::string> log = Generate();
    EXPECT_THAT(log, Not(Contains("G:       | source is markdown")));
    EXPECT_THAT(ReadLines("website/a.html"),
                ElementsAre("<!-- content -->", "<!-- MarkDown -->", "# not a heading", ""));
    EXPECT_FALSE(Exists("a.source_cached"));
}

TEST_F(SiteTest, WithoutTemplateNoPageIsWritten) {
    Files(R"(
-- project.velko --
index.source
menu.div
notes.txt
-- index.source --
<!-- x -->
body
-- menu.div --
<nav>**menu**</nav>
-- notes.txt --
**pagename** stays, **gendate** not
)");
    const std::vector<std::string> log = Generate();
    EXPECT_THAT(Slice(log, "G:   copy files and load divs\u2026", "G: === generate done ==="),
                ElementsAre("G:   copy files and load divs\u2026", "G:   load div menu.div",
                            "G:   \u2026 div menu.div inserted", "G:   copy file notes.txt",
                            "G:     notes.txt copied", "G:   \u2026 done",
                            "G:   \u2026 website done", "G: === generate done ==="));
    EXPECT_FALSE(Exists("website/index.html"));
    EXPECT_EQ(Read("website/notes.txt"), "**pagename** stays, 45000.5 not\n");
}

TEST_F(SiteTest, TreeWithoutPagesStillRunsThePageLoop) {
    Files(R"(
-- project.velko --
velko.template
missing.source
-- velko.template --
**menu**
<!-- content -->
)");
    const std::vector<std::string> log = Generate();
    EXPECT_THAT(Slice(log, "G:   do pages \u2026", "G: === generate done ==="),
                ElementsAre("G:   do pages \u2026", "G:     \u2026 done",
                            "G:   \u2026 website done", "G: === generate done ==="));
}

TEST_F(SiteTest, CopiesFollowTheCopyList) {
    Files(R"(
-- project.velko --
velko.template
Style.CSS
css/site.css
CNAME
image.png
variables.list
a..b.css
-- velko.template --
<!-- content -->
-- Style.CSS --
body {}
-- css/site.css --
p {}
-- CNAME --
example.org
-- image.png --
not copied
-- variables.list --
*x*=1
-- a..b.css --
dots inside a name are fine
)");
    MakeDirectories(projectDir + "/website/css");
    Generate();
    EXPECT_EQ(Read("website/Style.CSS"), "body {}\n");
    EXPECT_EQ(Read("website/css/site.css"), "p {}\n");
    EXPECT_EQ(Read("website/CNAME"), "example.org\n");  // no extension: copied
    EXPECT_EQ(Read("website/a..b.css"), "dots inside a name are fine\n");
    EXPECT_FALSE(Exists("website/image.png"));
    EXPECT_FALSE(Exists("website/variables.list"));

    // Entries must be written in lower case: ".CSS," copies no stylesheet.
    std::filesystem::remove_all(projectDir + "/website");
    MakeDirectories(projectDir + "/website/css");
    preferences.copyFileExt = ".CSS,";
    const std::vector<std::string> log = Generate();
    EXPECT_FALSE(Exists("website/Style.CSS"));
    EXPECT_FALSE(Exists("website/css/site.css"));
    EXPECT_THAT(log, Not(Contains("G:   copy file Style.CSS")));
    EXPECT_TRUE(Exists("website/CNAME"));
}

TEST_F(SiteTest, DivsFoundNotFoundFirstLineAndTwoOfOneName) {
    Files(R"(
-- project.velko --
velko.template
top.div
a/menu.div
b/MENU.DIV
missing.div
index.source
-- velko.template --
<!-- top -->
<div><!-- missing --></div>
<!-- Menu -->
<!-- content -->
-- top.div --
<header>*pagename*</header>
-- a/menu.div --
<nav>a</nav>
-- b/MENU.DIV --
<nav>b</nav>
<!-- top -->
-- missing.div --
never used
-- index.source --
*pagename*=Home
<!-- x -->
body
)");
    const std::vector<std::string> log = Generate();
    EXPECT_THAT(Slice(log, "G:   load div top.div", "G:   \u2026 div missing.div inserted"),
                ElementsAre("G:   load div top.div", "G:   found div top.div",
                            "G:   \u2026 div top.div inserted", "G:   load div a/menu.div",
                            "G:   found div a/menu.div", "G:   \u2026 div a/menu.div inserted",
                            "G:   load div b/MENU.DIV", "G:   found div b/MENU.DIV",
                            "G:   \u2026 div b/MENU.DIV inserted", "G:   load div missing.div",
                            "G:   \u2026 div missing.div inserted"));
    // The later fragment of a name lands first; a marker inside a fragment is not searched.
    EXPECT_THAT(
        ReadLines("website/index.html"),
        ElementsAre("<!-- top -->", "<header>Home</header>", "", "<div><!-- missing --></div>",
                    "<!-- Menu -->", "<nav>b</nav>", "<!-- top -->", "", "<nav>a</nav>", "",
                    "<!-- content -->", "<!-- x -->", "body", ""));
}

// ---- errors ----------------------------------------------------------------------------------

TEST_F(SiteTest, OutputDirectoryThatCannotBeCreatedStopsGenerate) {
    Files(kSmallSite);
    Generate();
    const std::string state = Read(kKeptState);
    preferences.outputDir = "missing/website/";
    const std::string message = GenerateError();
    EXPECT_THAT(message, HasSubstr(projectDir + "/missing/website/"));
    EXPECT_THAT(message, HasSubstr("No such file or directory"));
    EXPECT_EQ(observer.lines, std::vector<std::string>{"G: === begin ==="});
    // A run that stops before it takes the kept state leaves it as it was.
    EXPECT_EQ(Read(kKeptState), state);
}

TEST_F(SiteTest, NodesThatWouldLeaveTheOutputDirectoryStopGenerate) {
    struct Case {
        std::string node;
        std::string escapedFile;  // where a naive join would have written
    };
    const std::vector<Case> cases = {
        {"../outside.css", "outside.css"},
        {"css/../../outside.css", "outside.css"},
        {"../outside.source", "outside.html"},
        {"sub/../../outside.source", "outside.html"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        Files(kSmallSite);
        Write("sub/.keep", "");
        Write("css/.keep", "");
        WriteFileAtomic(root_ + "/outside.css", "x\n");
        WriteFileAtomic(root_ + "/outside.source", "<!-- x -->\n<!-- MarkDown -->\nbody\n");
        tree.AppendChild(kNoNode, c.node);
        const std::string message = GenerateError();
        EXPECT_THAT(message, HasSubstr("node '" + c.node + "'"));
        EXPECT_THAT(message, HasSubstr("outside the output directory"));
        EXPECT_FALSE(Exists(c.escapedFile)) << "written outside OUT";
        EXPECT_FALSE(FileExists(root_ + "/outside.source_cached"));
    }

    // An absolute node text.
    Files(kSmallSite);
    tree.AppendChild(kNoNode, projectDir + "/stylesheet.css");
    EXPECT_THAT(GenerateError(), HasSubstr("outside the output directory"));
}

TEST_F(SiteTest, PageSourceWithoutCommentLineStopsGenerateNamingThePage) {
    Files(kSmallSite);
    Write("page1.source", "*pagename*=Page 1\n<p>no comment line</p>\n");
    std::string message = GenerateError();
    EXPECT_THAT(message, HasSubstr("node 'page1.source'"));
    EXPECT_THAT(message, HasSubstr(projectDir + "/page1.source"));
    EXPECT_THAT(message, HasSubstr("\"<!--\""));
    // Pages written before stay; the closing lines are not logged.
    EXPECT_TRUE(Exists("website/index.html"));
    EXPECT_THAT(observer.lines, Not(Contains("G: === generate done ===")));

    Write("page1.source", "*pagename*=Page 1\n<!-- last line -->\n");
    message = GenerateError();
    EXPECT_THAT(message, HasSubstr("node 'page1.source'"));
    EXPECT_THAT(message, HasSubstr("ends with its first \"<!--\" line"));
}

TEST_F(SiteTest, UnwritableOutputNamesNodeFileAndReason) {
    Files(kSmallSite);
    tree.AppendChild(kNoNode, "css/site.css");
    Write("css/site.css", "p {}\n");
    // The directory css/ does not exist below OUT.
    std::string message = GenerateError();
    EXPECT_THAT(message, HasSubstr("node 'css/site.css'"));
    EXPECT_THAT(message, HasSubstr(projectDir + "/website/css/site.css"));
    EXPECT_THAT(message, HasSubstr("No such file or directory"));

    // A directory in the place of a page.
    Files(kSmallSite);
    MakeDirectories(projectDir + "/website/page1.html");
    message = GenerateError();
    EXPECT_THAT(message, HasSubstr("node 'page1.source'"));
    EXPECT_THAT(message, HasSubstr(projectDir + "/website/page1.html"));
    EXPECT_TRUE(Exists("website/index.html"));
}

// Substitution sets the template from its text (there are always plain global variables), so a
// content marker inside a fragment is a line of its own and, coming first, takes the body.
TEST_F(SiteTest, ContentMarkerInsideAFragment) {
    Files(kSmallSite);
    Write("head.div", "<!-- CONTENT -->\n<i>head</i>\n");
    Generate();
    EXPECT_EQ(
        Read("website/index.html"),
        "<html>\n<!-- head -->\n<!-- CONTENT -->\n<!-- html page -->\n<p>Home of index</p>\n\n"
        "<i>head</i>\n\n<body>\n<!-- content -->\n</body>\n</html>\n");
}

// A page whose output file already holds exactly the new text is left alone (its time too);
// any other content, the same size included, is replaced.
TEST_F(SiteTest, UnchangedPagesAreNotRewritten) {
    Files(kSmallSite);
    Generate();
    const std::string index = Read("website/index.html");
    std::string page1 = Read("website/page1.html");
    ASSERT_FALSE(page1.empty());
    const std::time_t old = 1600000000;
    SetFileModTime(PathOf("website/index.html"), old);
    page1[0] = page1[0] == 'x' ? 'y' : 'x';
    Write("website/page1.html", page1);
    SetFileModTime(PathOf("website/page1.html"), old);
    Generate();
    EXPECT_EQ(FileModTime(PathOf("website/index.html")), old);
    EXPECT_EQ(Read("website/index.html"), index);
    EXPECT_NE(FileModTime(PathOf("website/page1.html")), old);
    EXPECT_NE(Read("website/page1.html"), page1);
}

TEST_F(SiteTest, InvalidDateFormatStopsGenerate) {
    Files(kSmallSite);
    Write("page1.source", "<!-- x -->\n**@datetime**((45000|dd at hh))\n");
    EXPECT_THAT(GenerateError(), HasSubstr("node 'page1.source'"));
}

// Every row of the built-in table is one of the page's global variables: no call of a built-in
// is left in the page.
TEST_F(SiteTest, EveryBuiltinFunctionIsAGlobalVariable) {
    Files(kSmallSite);
    std::string page = "<!-- x -->\n";
    for (const calls::BuiltinFunction& function : calls::BuiltinFunctions())
        page += std::string(function.name) + "((45000|yyyy|c|d))\n";
    Write("page1.source", page);
    Generate();
    EXPECT_THAT(Read("website/page1.html"), Not(HasSubstr("**@")));
}

}  // namespace
}  // namespace velko::testing
