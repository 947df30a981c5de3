// Markdown pages and their cache: conversion, the cache file with its time, reuse on the next
// run, and a differential check that cached runs write the same site as fresh ones.

#include <gmock/gmock.h>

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

    // Second run, a day later: the body comes from the cache with the first run's date; the
    // template shows the new one.
    generationTime += 86400;
    steps = PageSteps(Generate());
    EXPECT_THAT(
        steps,
        ElementsAre("G:     index.source", "G:       | copy local vars",
                    "G:       | generate local vars", "G:       | add global vars",
                    "G:       | replace vars in source", "G:       | source is markdown",
                    "G:       | cached markdown ", "G:       | replace vars in template",
                    "G:       | insert in template", "G:       | save as website/index.html"));
    const std::string secondPage = Read("website/index.html");
    EXPECT_THAT(secondPage, ::testing::StartsWith("<p>45001.5</p>\n"));
    EXPECT_THAT(secondPage, ::testing::HasSubstr("Generated 45000.5"));

    // A changed source (another time) or a deleted cache converts again.
    SetFileModTime(PathOf("index.source"), sourceTime + 1);
    EXPECT_THAT(Generate(), Contains("G:       | markdown cached"));
    EXPECT_EQ(FileModTime(PathOf("index.source_cached")), sourceTime + 1);
    EXPECT_THAT(Read("website/index.html"), ::testing::HasSubstr("Generated 45001.5"));
    std::filesystem::remove(PathOf("index.source_cached"));
    EXPECT_THAT(Generate(), Contains("G:       | markdown cached"));
    EXPECT_THAT(Generate(), Contains("G:       | cached markdown "));
}

// With a valid cache the page source is not substituted (its result would be thrown away), so a
// call in the source that would stop Generate no longer does once the cache exists.
TEST_F(SiteTest, ValidMarkdownCacheSkipsSubstitutingTheSource) {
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
    EXPECT_THAT(Generate(), Contains("G:       | cached markdown "));
    EXPECT_THAT(Read("website/index.html"), ::testing::HasSubstr("Generated 45000.5"));
    SetFileModTime(PathOf("index.source"), sourceTime + 1);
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

}  // namespace
}  // namespace velko::testing
