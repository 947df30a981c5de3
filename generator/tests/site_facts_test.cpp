// The site facts callers share with the generator, and what a run reports it read and wrote.

#include "site_facts.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "site_fixture.h"

namespace velko {
namespace {

// Checks the naming helpers with tables of inputs, then runs whole generations in a temporary
// project and compares the filled-in GenerationResult with what the project should have caused.
// Runs within one test share the project directory, so a second GenerateSite meets the pages,
// Markdown cache and kept state left by the first. That makes the order of Files, Input, Write and
// the runs part of what is tested.
TEST(SiteFacts, NamesAndPlaces) {
    const struct {
        const char* text;
        const char* output;
        bool page;
        bool inside;
    } cases[] = {
        {"index.source", "index.html", true, true},
        {"dir/a.b.source", "dir/a.b.html", true, true},
        {"sub.dir/readme", "sub.dir/readme.html", false, true},
        {".htaccess", ".htaccess.html", false, true},
        {"x.SOURCE", "x.html", false, true},
        {"../up.source", "../up.html", true, false},
        {"a/../b.source", "a/../b.html", true, false},
        {"/abs.source", "/abs.html", true, false},
        {"a..b/c.source", "a..b/c.html", true, true},
    };
    // The extension is cut at the last dot of the last path component, and a leading dot starts no
    // extension: "sub.dir/readme" and ".htaccess" just gain ".html". "x.SOURCE" loses its
    // extension but is no page, as that test is case-sensitive. A ".." component counts as outside
    // even when the path would resolve inside, as in "a/../b.source"; "a..b" is an ordinary name.
    for (const auto& c : cases) {
        EXPECT_EQ(PageOutputName(c.text), c.output) << c.text;
        EXPECT_EQ(HasPageExtension(c.text), c.page) << c.text;
        EXPECT_EQ(StaysInsideOutput(c.text), c.inside) << c.text;
    }
    EXPECT_EQ(MarkdownCacheName("a/b.source"), "a/b.source_cached");
    PreferenceValues prefs;
    prefs.outputDir = "site";
    EXPECT_EQ(OutputDirName(prefs), "site/");
    EXPECT_EQ(OutputDirPath("/p", prefs), "/p/site/");
    // An absolute output directory replaces the project directory instead of being joined to it.
    prefs.outputDir = "/srv/www/";
    EXPECT_EQ(OutputDirPath("/p", prefs), "/srv/www/");
}

class RunResultTest : public testing::SiteTest {};

TEST_F(RunResultTest, TellsPerPageWhatItReadAndWhatTheRunWrote) {
    // missing.source stands in the tree but gets no block here, so it is a node without a file.
    Files(R"(-- project.velko --
velko.template
	head.div
	style.css
index.source
	about.source
	missing.source
-- velko.template --
<!-- head -->
<!-- content -->
**gendate**
-- head.div --
<title>**pagename**</title>
-- style.css --
p{}
-- index.source --
*pagename*=Home
<!-- x -->
<!-- MarkDown -->
**@import**((part.txt)) *author*
-- part.txt --
imported
-- about.source --
*pagename*=About
<!-- x -->
plain
-- variables.list --
*author*=Me
)");
    GenerationResult result;
    GenerateSite(Input(), observer, &result);
    const std::string p = projectDir + "/";
    // Three page nodes, two pages: missing.source is neither counted nor given an entry in pages.
    EXPECT_EQ(result.pagesWritten, 2);
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(result.pages.size(), 2u);
    const PageReads& index = result.pages[0];
    EXPECT_EQ(index.nodeText, "index.source");
    EXPECT_EQ(index.outputFile, p + "website/index.html");
    EXPECT_EQ(index.filesRead, std::vector<std::string>{p + "part.txt"});
    // binary_search needs variablesRead to be sorted. "**gendate**" and "**pagename**" occur only
    // in the template and head.div, so a page's reads include the substitutions made in its
    // template, not just those in its source.
    for (const char* name : {"*author*", "**@import**", "**gendate**", "**pagename**"}) {
        EXPECT_TRUE(std::binary_search(index.variablesRead.begin(), index.variablesRead.end(),
                                       std::string(name)))
            << name;
    }
    // Nothing in this project uses "**menu**", so the list must hold the names read, not every
    // name available.
    EXPECT_FALSE(std::binary_search(index.variablesRead.begin(), index.variablesRead.end(),
                                    std::string("**menu**")));
    EXPECT_TRUE(index.usedClock);
    EXPECT_TRUE(index.computed && index.written);
    EXPECT_EQ(result.pages[1].filesRead, std::vector<std::string>{});

    // filesRead also holds files that were looked for and not found: reference.list and
    // missing.source do not exist here, nor does variables.repo below.
    for (const char* read : {"variables.list", "reference.list", "velko.template", "head.div",
                             "style.css", "index.source", "about.source", "missing.source",
                             "part.txt"}) {
        EXPECT_TRUE(std::binary_search(result.filesRead.begin(), result.filesRead.end(),
                                       p + read))
            << read;
    }
    EXPECT_TRUE(std::binary_search(result.filesRead.begin(), result.filesRead.end(),
                                   repoDir + "variables.repo"));
    for (const char* written : {"website/index.html", "website/about.html", "website/style.css",
                                "index.source_cached", "velko_generation.state"}) {
        EXPECT_TRUE(std::binary_search(result.filesWritten.begin(), result.filesWritten.end(),
                                       p + written))
            << written;
    }

    // A run stopped by an error tells what it read up to there, and the error.
    Write("about.source", "no comment line\n");
    // A fresh result, so nothing from the first run can satisfy the checks. It is an
    // out-parameter, which lets it be read after GenerateSite throws.
    GenerationResult failed;
    EXPECT_THROW(GenerateSite(Input(), observer, &failed), VelkoError);
    EXPECT_NE(failed.error.find("about.source"), std::string::npos);
    EXPECT_TRUE(std::binary_search(failed.filesRead.begin(), failed.filesRead.end(),
                                   p + "index.source"));
    // index.source took its body from the Markdown cache without substituting: what that
    // substitution read comes from the last run's record.
    ASSERT_FALSE(failed.pages.empty());
    EXPECT_EQ(failed.pages[0].filesRead, std::vector<std::string>{p + "part.txt"});
    // index.source comes before about.source in the tree and was finished when the error struck.
    EXPECT_EQ(failed.pagesWritten, 1);
}

// A page name reaches, in an incremental run, the pages whose substitutions read it, and no
// other page: "a" shows "c" among its children but reads only its own name.
TEST_F(RunResultTest, APageNameChangeReachesThePagesThatReadIt) {
    Files(R"(-- project.velko --
a.source
	c.source
b.source
velko.template
-- velko.template --
<!-- content -->
<p>**pagename**</p>
-- a.source --
*pagename*=A
<!-- x -->
plain
-- c.source --
*pagename*=C
<!-- x -->
below **parentname**
-- b.source --
*pagename*=B
<!-- x -->
after **prevname**
)");
    // Input() copies the tree, so it has to follow Files(). Reusing the copy below is fine because
    // only the text of c.source changes, not the tree.
    GenerationInput input = Input();
    input.incremental = true;
    GenerationResult first;
    GenerateSite(input, observer, &first);
    EXPECT_EQ(first.pagesWritten, 3);
    EXPECT_NE(Read("website/c.html").find("below A"), std::string::npos);

    Write("c.source", "*pagename*=C2\n<!-- x -->\nbelow **parentname**\n");
    GenerationResult second;
    GenerateSite(input, observer, &second);
    std::vector<std::string> computed;
    for (const PageReads& page : second.pages)
        if (page.computed) computed.push_back(page.nodeText);
    // c.source changed itself; b.source reads the name through "**prevname**". The previous page
    // is taken in tree order across levels, so for b it is c, the child of a, and not a.
    EXPECT_EQ(computed, (std::vector<std::string>{"c.source", "b.source"}));
    EXPECT_NE(Read("website/b.html").find("after C2"), std::string::npos);
}

// What a run writes in the project directory outside the output directory is a page's
// Markdown cache or a file of the kept list, which no project entry may name.
TEST_F(RunResultTest, FilesBesideTheSiteAreCachesOrKeptFiles) {
    Files(R"(-- project.velko --
velko.template
index.source
-- velko.template --
<!-- content -->
-- index.source --
*pagename*=Home
<!-- x -->
<!-- MarkDown -->
#Home
)");
    GenerationResult result;
    GenerateSite(Input(), observer, &result);
    const std::string p = projectDir + "/";
    int beside = 0;
    for (const std::string& file : result.filesWritten) {
        // Stops the test here, because the substr below is only meaningful for a path that begins
        // with the project directory.
        ASSERT_TRUE(file.starts_with(p)) << file;
        const std::string name = file.substr(p.size());
        if (name.starts_with("website/")) continue;
        ++beside;
        // begin() and end() come from separate calls, so KeptProjectFiles() has to return the same
        // container each time.
        const bool kept = std::any_of(KeptProjectFiles().begin(), KeptProjectFiles().end(),
                                      [&](const KeptFile& k) { return k.name == name; });
        EXPECT_TRUE(kept || IsPageCacheName(name)) << name;
    }
    // Without an exact count the loop would also pass if the run reported no file beside the site.
    EXPECT_EQ(beside, 2);  // the cache and the kept state
    // This run does not report writing these two, so the loop above never meets them and they are
    // looked up directly.
    for (const char* name : {"project.velko", "velko_debug.log"}) {
        EXPECT_TRUE(std::any_of(KeptProjectFiles().begin(), KeptProjectFiles().end(),
                                [&](const KeptFile& k) { return k.name == name; }))
            << name;
    }

    const struct {
        const char* name;
        const char* shown;
        bool cache;
    } cases[] = {
        {"about.source", "about.html", false},   {"sub/a.source", "sub/a.html", false},
        {"style.css", "index.html", false},      {".source", "index.html", false},
        {"a.source_cached", "index.html", true}, {"a.SOURCE", "index.html", false},
        {".source_cached", "index.html", true},  {"a.source_cached.bak", "index.html", false},
    };
    // Names that are not page sources show index.html, and so does ".source", which has nothing
    // before its extension. The cache test looks at the end of the name: ".source_cached" passes,
    // "a.source_cached.bak" does not.
    for (const auto& c : cases) {
        EXPECT_EQ(ShownPageName(c.name), c.shown) << c.name;
        EXPECT_EQ(IsPageCacheName(c.name), c.cache) << c.name;
    }
}

}  // namespace
}  // namespace velko
