// Markdown pages and their cache: conversion, the cache file with its time, reuse on the next
// run, and a differential check that cached runs write the same site as fresh ones.

#include <gmock/gmock.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>

#include "site_fixture.h"

namespace velko::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

constexpr std::string_view kMarkdownPage = R"(
-- project.velko --
velko.template
index.source
-- velko.template --
<p>**gendate**</p>
<!-- content -->
-- index.source --
*pagename*=Home
<!-- Insert variables before and sourcecode behind -->
<!-- MarkDown -->
# Welcome

Generated **gendate**
)";

std::vector<std::string> PageSteps(const std::vector<std::string>& log) {
    return Slice(log, "G:     index.source", "G:       | save as website/index.html");
}

TEST_F(SiteTest, MarkdownCacheOverTwoRuns) {
    Files(kMarkdownPage);
    const std::time_t sourceTime = 1678000000;
    SetFileModTime(PathOf("index.source"), sourceTime);

    std::vector<std::string> steps = PageSteps(Generate());
    ASSERT_FALSE(steps.empty());
    EXPECT_THAT(std::vector<std::string>(steps.begin(), steps.begin() + 6),
                ElementsAre("G:     index.source", "G:       | copy local vars",
                            "G:       | generate local vars", "G:       | add global vars",
                            "G:       | replace vars in source", "G:       | source is markdown"));
    EXPECT_THAT(
        std::vector<std::string>(steps.end() - 4, steps.end()),
        ElementsAre("G:       | markdown cached", "G:       | replace vars in template",
                    "G:       | insert in template", "G:       | save as website/index.html"));
    ASSERT_TRUE(Exists("index.source_cached"));
    EXPECT_EQ(FileModTime(PathOf("index.source_cached")), sourceTime);
    const std::string firstPage = Read("website/index.html");
    EXPECT_THAT(firstPage, ::testing::HasSubstr("Welcome"));
    EXPECT_THAT(firstPage, Not(::testing::HasSubstr("# Welcome")));
    // The cache holds the converted body, after substitution.
    const std::string cached = Read("index.source_cached");
    EXPECT_THAT(cached, ::testing::HasSubstr("Generated 45000.5"));
    EXPECT_NE(firstPage.find(cached), std::string::npos);

    // Second run, nothing changed: the body comes from the cache.
    steps = PageSteps(Generate());
    EXPECT_THAT(
        steps,
        ElementsAre("G:     index.source", "G:       | copy local vars",
                    "G:       | generate local vars", "G:       | add global vars",
                    "G:       | replace vars in source", "G:       | source is markdown",
                    "G:       | cached markdown ", "G:       | replace vars in template",
                    "G:       | insert in template", "G:       | save as website/index.html"));
    EXPECT_EQ(Read("website/index.html"), firstPage);

    // A day later: the body used "**gendate**", so the cache no longer holds what a conversion
    // would give: it is converted again and shows the new date, as the template does.
    generationTime += 86400;
    EXPECT_THAT(Generate(), Contains("G:       | markdown cached"));
    const std::string thirdPage = Read("website/index.html");
    EXPECT_THAT(thirdPage, ::testing::StartsWith("<p>45001.5</p>\n"));
    EXPECT_THAT(thirdPage, ::testing::HasSubstr("Generated 45001.5"));

    // A changed source (another time) or a deleted cache converts again.
    SetFileModTime(PathOf("index.source"), sourceTime + 1);
    EXPECT_THAT(Generate(), Contains("G:       | markdown cached"));
    EXPECT_EQ(FileModTime(PathOf("index.source_cached")), sourceTime + 1);
    EXPECT_THAT(Read("website/index.html"), ::testing::HasSubstr("Generated 45001.5"));
    std::filesystem::remove(PathOf("index.source_cached"));
    EXPECT_THAT(Generate(), Contains("G:       | markdown cached"));
    EXPECT_THAT(Generate(), Contains("G:       | cached markdown "));
}

// The cache is judged by what the conversion depended on, not by times alone: a source changed
// within the same second (same time), a changed variable that the body uses, a changed import,
// or a lost record of them converts again; a variable the body does not use keeps the cache.
TEST_F(SiteTest, MarkdownCacheFollowsWhatTheBodyUsed) {
    Files(R"(
-- project.velko --
velko.template
index.source
-- velko.template --
<p>*footer*</p>
<!-- content -->
-- variables.list --
*author*=Ann
*footer*=one
-- part.txt --
first part
-- index.source --
*pagename*=Home
<!-- Insert variables before and sourcecode behind -->
<!-- MarkDown -->
By *author*: **@import**((part.txt))
)");
    const std::time_t sourceTime = 1678000000;
    SetFileModTime(PathOf("index.source"), sourceTime);
    Generate();
    const struct {
        const char* what;
        const char* file;
        const char* content;
        bool converted;
        const char* shown;
    } steps[] = {
        {"a variable the body does not use", "variables.list", "*author*=Ann\n*footer*=two\n",
         false, "<p>two</p>"},
        {"a variable the body uses", "variables.list", "*author*=Bob\n*footer*=two\n", true,
         "By Bob: first part"},
        {"nothing", nullptr, nullptr, false, "By Bob: first part"},
        {"an imported file", "part.txt", "second part\n", true, "By Bob: second part"},
        {"the source in the same second", "index.source",
         "*pagename*=Home\n<!-- x -->\n<!-- MarkDown -->\nNew *author*\n", true, "New Bob"},
        {"the kept state lost", kKeptState, nullptr, true, "New Bob"},
    };
    for (const auto& step : steps) {
        if (step.file != nullptr && step.content != nullptr) Write(step.file, step.content);
        if (step.file != nullptr && step.content == nullptr)
            std::filesystem::remove(PathOf(step.file));
        SetFileModTime(PathOf("index.source"), sourceTime);
        const std::vector<std::string> log = Generate();
        EXPECT_EQ(std::count(log.begin(), log.end(), "G:       | markdown cached"),
                  step.converted ? 1 : 0)
            << step.what;
        EXPECT_THAT(Read("website/index.html"), ::testing::HasSubstr(step.shown)) << step.what;
    }
}

// A source changed within the same second keeps its time, but its cache no longer vouches for
// it: the source is substituted again, so a call in it that stops Generate does so at once.
TEST_F(SiteTest, SourceChangedInTheSameSecondIsSubstitutedAgain) {
    Files(kMarkdownPage);
    const std::time_t sourceTime = 1678000000;
    SetFileModTime(PathOf("index.source"), sourceTime);
    Generate();
    Files(R"(
-- index.source --
*pagename*=Home
<!-- Insert variables before and sourcecode behind -->
<!-- MarkDown -->
Broken **@datetime**((45000|dd at hh))
)");
    SetFileModTime(PathOf("index.source"), sourceTime);
    EXPECT_THAT(GenerateError(), ::testing::HasSubstr("node 'index.source'"));
}

TEST_F(SiteTest, MarkdownCacheThatCannotBeWrittenStopsGenerate) {
    Files(kMarkdownPage);
    MakeDirectories(PathOf("index.source_cached"));  // a directory where the cache goes
    const std::string message = GenerateError();
    EXPECT_THAT(message, ::testing::HasSubstr("node 'index.source'"));
    EXPECT_THAT(message, ::testing::HasSubstr(projectDir + "/index.source_cached"));
}

TEST_F(SiteTest, CachedRunWritesTheSameSiteAsAFreshRun) {
    Files(R"(
-- project.velko --
velko.template
index.source
	guide.source
		tables.source
	plain.source
	lists.source
head.div
stylesheet.css
-- velko.template --
<html>
<!-- head -->
<body>
**menu**
**breadcrumb**
<!-- content -->
**childlinks**
</body>
</html>
-- head.div --
<title>*pagename* - *site*</title>
-- stylesheet.css --
body { color: *color*; }
-- variables.list --
*site*=Garden
*color*=green
*em*=<em>%%0%%</em>
-- included.txt --
Imported *site* text
-- index.source --
*pagename*=Home
<!-- Insert variables before and sourcecode behind -->
<!-- MarkDown -->
# *site* home

Welcome to **pagename** with *em*((emphasis)) and **@if**((*color*|green|a green|another)) theme.

**@import**((included.txt))

- first
- second
  - nested
-- guide.source --
*pagename*=Guide
<!-- x -->
<!-- MarkDown -->
## Guide

1. one
2. two

Term
: definition

> quoted **nextname**
-- tables.source --
*pagename*=Tables
<!-- x -->
<!-- MarkDown -->
| a | b |
|---|---|
| 1 | 2 |

Text with `code` and [a link](index.html).
-- plain.source --
*pagename*=Plain
<!-- html page -->
<p>**prevname** **breadcrumbnames**</p>
-- lists.source --
*pagename*=Lists
<!-- x -->
<!-- MarkDown -->
### Lists
* star
* list

Last paragraph **parentname**.
)");
    MakeDirectories(projectDir + "/website");
    auto markdownCaches = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(projectDir)) {
            count += entry.path().string().ends_with("_cached");
        }
        return count;
    };

    const std::vector<std::string> freshLog = Generate();
    const auto fresh = ReadTree(projectDir + "/website");
    ASSERT_EQ(markdownCaches(), 4);
    EXPECT_EQ(std::count(freshLog.begin(), freshLog.end(), "G:       | markdown cached"), 4);

    std::filesystem::remove_all(projectDir + "/website");
    MakeDirectories(projectDir + "/website");
    const std::vector<std::string> cachedLog = Generate();
    EXPECT_EQ(std::count(cachedLog.begin(), cachedLog.end(), "G:       | cached markdown "), 4);
    EXPECT_EQ(ReadTree(projectDir + "/website"), fresh);

    // Fresh again (caches deleted): the same files once more.
    for (const char* page : {"index", "guide", "tables", "lists"}) {
        std::filesystem::remove(projectDir + "/" + page + ".source_cached");
    }
    Generate();
    EXPECT_EQ(ReadTree(projectDir + "/website"), fresh);
}

// The kept state names the program: the state of another build (another version, other
// sources) is worth nothing, so its next run computes every page and converts every Markdown
// page again instead of taking the caches of the old build.
TEST_F(SiteTest, AStateOfAnotherBuildMeansOneFullRunMarkdownCachesIncluded) {
    Files(kMarkdownPage);
    SetFileModTime(PathOf("index.source"), 1678000000);
    const auto run = [&](const std::string& program) {
        GenerationInput input = Input();
        input.incremental = true;
        input.program = program;
        observer = RecordingObserver();
        GenerationResult result;
        GenerateSite(input, observer, &result);
        return result;
    };
    run("velko 1.0+aaaa");
    EXPECT_NE(Read(kKeptState).find("velko 1.0+aaaa"), std::string::npos);
    GenerationResult same = run("velko 1.0+aaaa");
    ASSERT_EQ(same.pages.size(), 1u);
    EXPECT_FALSE(same.pages[0].computed);
    // A new build: the page is computed, and its Markdown converted, not taken from the cache.
    GenerationResult other = run("velko 1.0+bbbb");
    ASSERT_EQ(other.pages.size(), 1u);
    EXPECT_TRUE(other.pages[0].computed);
    EXPECT_THAT(observer.lines, Contains("G:       | markdown cached"));
    EXPECT_THAT(observer.lines, Not(Contains("G:       | cached markdown ")));
    EXPECT_NE(Read(kKeptState).find("velko 1.0+bbbb"), std::string::npos);
    // And the next run of that build trusts its own state again.
    EXPECT_FALSE(run("velko 1.0+bbbb").pages[0].computed);
}

// Ends the process at a given log line, as SIGKILL would: nothing is unwound, nothing saved.
class DyingObserver : public GenerationObserver {
  public:
    explicit DyingObserver(std::string line) : line_(std::move(line)) {}
    void Log(const std::string& text) override {
        if (text == line_) ::_exit(0);
    }

  private:
    std::string line_;
};

// A run killed after it wrote a new page and before it could remove the page of a deleted node
// leaves a state that tells the next run both files: that run removes them once no node makes
// them, as a full run into a fresh directory would leave the site.
TEST_F(SiteTest, ARunKilledBeforeItsEndLeavesAStateThatStillKnowsEveryFileItWrote) {
    Files(R"(
-- project.velko --
velko.template
a.source
b.source
-- velko.template --
<!-- content -->
-- a.source --
*pagename*=A
<!-- x -->
<p>a</p>
-- b.source --
*pagename*=B
<!-- x -->
<p>b</p>
-- c.source --
*pagename*=C
<!-- x -->
<!-- MarkDown -->
c
)");
    GenerationInput input = Input();
    input.incremental = true;
    GenerateSite(input, observer);
    ASSERT_TRUE(Exists("website/b.html"));
    // b leaves the tree, c comes in; the run dies after every page is written.
    tree = PageTree();
    tree.Parse("velko.template\na.source\nc.source\n");
    for (const char* line : {"G:   copy files and load divs\u2026", "G:     c.source",
                             "G:   \u2026 website done"}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            DyingObserver dying(line);
            GenerationInput killed = Input();
            killed.incremental = true;
            try {
                GenerateSite(killed, dying);
            } catch (...) {
            }
            ::_exit(1);  // the line never came
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << line;
    }
    EXPECT_TRUE(Exists("website/c.html"));
    EXPECT_TRUE(Exists("website/b.html"));
    // c leaves the tree again before the next run: both its page and b's go.
    tree = PageTree();
    tree.Parse("velko.template\na.source\n");
    input = Input();
    input.incremental = true;
    GenerateSite(input, observer);
    EXPECT_TRUE(Exists("website/a.html"));
    EXPECT_FALSE(Exists("website/b.html"));
    EXPECT_FALSE(Exists("website/c.html"));
}

// Found by kept_state_fuzz: a state older than a Markdown cache (restored from a backup, or
// written back by hand) may vouch for what the page consulted then, which is what it consults
// again; the cache holds a later run's body all the same. The cache is only taken while it holds
// the bytes that the state's run left in it.
TEST_F(SiteTest, AStateOlderThanAMarkdownCacheNeverVouchesForIt) {
    Files(R"(
-- project.velko --
velko.template
a.source
b.source
-- velko.template --
<!-- content -->
-- a.source --
*pagename*=A
<!-- x -->
<!-- MarkDown -->
next: **nextname**
-- b.source --
*pagename*=B
<!-- x -->
<p>b</p>
)");
    SetFileModTime(PathOf("a.source"), 1600000000);
    GenerationInput input = Input();
    input.incremental = true;
    GenerateSite(input, observer);
    const std::string first = Read("website/a.html");
    EXPECT_THAT(first, ::testing::HasSubstr("next: B\n"));
    const std::string oldState = Read(kKeptState);
    Write("b.source", "*pagename*=Bee\n<!-- x -->\n<p>b</p>\n");
    GenerateSite(input, observer);
    EXPECT_THAT(Read("website/a.html"), ::testing::HasSubstr("next: Bee\n"));
    // Back to B, and the state of the first run back in place.
    Write("b.source", "*pagename*=B\n<!-- x -->\n<p>b</p>\n");
    Write(kKeptState, oldState);
    observer = RecordingObserver();
    GenerateSite(input, observer);
    EXPECT_EQ(Read("website/a.html"), first);
    EXPECT_THAT(observer.lines, Contains("G:       | markdown cached"));
    // The run after it takes the cache again.
    observer = RecordingObserver();
    input.incremental = false;
    GenerateSite(input, observer);
    EXPECT_THAT(observer.lines, Contains("G:       | cached markdown "));
    EXPECT_EQ(Read("website/a.html"), first);
}

}  // namespace
}  // namespace velko::testing
