/*
 * Pins the purely textual path rules and the percent coding with tables of awkward inputs and
 * their exact answers. No files are set up, so the expected results follow from the characters of
 * the path alone. The tables run row by row, with SCOPED_TRACE adding the row's input to a failure
 * message.
 */
#include "paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "percent_encode.h"

namespace velko {
namespace {

// The odd names every path rule meets, each rule's answer in one row.
struct PathCase {
    std::string path;
    // Starts at the last dot of the last segment, but a lone dot at the front of a name does not
    // count: ".htaccess" has none, while ".config.source" has ".source".
    std::string extension;
    // True only when a whole segment is "..", so "a/../b" counts and "a/..b" does not.
    bool dotDot;
    // Drops "." and empty segments and a closing slash but keeps "..": "a/./b/" becomes "a/b", and
    // "/../a" stays as it is.
    std::string withoutDots;
    // Also folds ".." into the segment before it, so "a/../b" becomes "b". At the root ".."
    // vanishes, at the start of a relative path it stays, and an empty result is written ".".
    std::string normal;
};

TEST(PathRules, OddNamesTable) {
    const std::vector<PathCase> cases = {
        {"a.html", ".html", false, "a.html", "a.html"},
        {".htaccess", "", false, ".htaccess", ".htaccess"},
        {"dir/.htaccess", "", false, "dir/.htaccess", "dir/.htaccess"},
        {".config.source", ".source", false, ".config.source", ".config.source"},
        {"a.", ".", false, "a.", "a."},
        {"a.b/c", "", false, "a.b/c", "a.b/c"},
        {"..", ".", true, "..", ".."},
        {"../a.html", ".html", true, "../a.html", "../a.html"},
        {"a/../b", "", true, "a/../b", "b"},
        {"a/..b", ".b", false, "a/..b", "a/..b"},
        {"./a.source", ".source", false, "a.source", "a.source"},
        {"a//b", "", false, "a/b", "a/b"},
        {"a/./b/", "", false, "a/b", "a/b"},
        {"/a/./b//c/", "", false, "/a/b/c", "/a/b/c"},
        {"/../a", "", true, "/../a", "/a"},
        {"a%2Fb.html", ".html", false, "a%2Fb.html", "a%2Fb.html"},
        {"", "", false, "", "."},
        {"/", "", false, "/", "/"},
        {".", "", false, "", "."},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileExtension(c.path), c.extension);
        EXPECT_EQ(HasDotDotSegment(c.path), c.dotDot);
        EXPECT_EQ(WithoutDotSegments(c.path), c.withoutDots);
        EXPECT_EQ(LexicallyNormal(c.path), c.normal);
    }
}

TEST(PathRules, SegmentsIncludeTheEmptyOnes) {
    const auto segments = [](std::string_view path) {
        std::vector<std::string> list;
        ForEachPathSegment(path, [&](std::string_view s) {
            // Copies the view into a string of its own, so the list does not depend on the walked
            // text.
            list.emplace_back(s);
            return true;
        });
        return list;
    };
    // The number of segments is one more than the number of slashes, so even the empty path yields
    // one.
    EXPECT_EQ(segments("a//b"), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(segments("/a/"), (std::vector<std::string>{"", "a", ""}));
    EXPECT_EQ(segments(""), (std::vector<std::string>{""}));
}

TEST(PathRules, ResolvingBelowTheTop) {
    struct Case {
        std::string base, relative;
        bool inside;
        // Counted from the top without a leading slash, so "" is the top itself. A relative path
        // starting with "/" ignores the base.
        std::string resolved;
        // Set when the relative path ends in "/", "." or "..".
        bool namesDirectory;
    };
    const std::vector<Case> cases = {
        {"", "a.html", true, "a.html", false},
        {"d", "a.html", true, "d/a.html", false},
        {"d/e", "../a.html", true, "d/a.html", false},
        {"d", "/a.html", true, "a.html", false},
        {"d", "..", true, "", true},
        {"d", "../..", false, "", false},
        {"", "../a", false, "", false},
        {"d", "./", true, "d", true},
        {"d", "x/.", true, "d/x", true},
        {"d", "a//b", true, "d/a/b", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.relative);
        // A non-empty start value matters for "d" plus "..": the expected "" can only come from
        // the call.
        std::string resolved = "unchanged";
        bool directory = false;
        ASSERT_EQ(ResolveBelowTop(c.base, c.relative, resolved, directory), c.inside);
        // A refused row has no meaningful result, so its last two columns are fillers.
        if (!c.inside) continue;
        EXPECT_EQ(resolved, c.resolved);
        EXPECT_EQ(directory, c.namesDirectory);
    }
}

TEST(PathRules, PercentEncodingKeepsLettersAndDigitsOnly) {
    // The second argument lists characters to leave alone. Encoding goes byte by byte, so the two
    // UTF-8 bytes of "é" give two escapes.
    EXPECT_EQ(PercentEncode("aZz09 /é", "/"), "aZz09%20/%C3%A9");
    EXPECT_EQ(PercentEncode("A-_.~", ""), "A%2D%5F%2E%7E");
}

TEST(PathRules, PercentDecoding) {
    struct Case {
        // A bad escape stays as text and decoding goes on behind it: in "%%41" the first "%" is
        // kept and "%41" becomes "A", giving "%A".
        std::string text, decoded;
        bool malformed;
    };
    const std::vector<Case> cases = {
        {"a%20b", "a b", false},       {"%2F", "/", false},       {"%2f", "/", false},
        {"%9f%Af", "\x9f\xaf", false}, {"%0a%09", "\n\t", false}, {"%e9", "\xe9", false},
        {"100%", "100%", true},        {"%4", "%4", true},        {"%G1x", "%G1x", true},
        {"%%41", "%A", true},          {"plain", "plain", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        bool malformed = false;
        EXPECT_EQ(PercentDecoded(c.text, &malformed), c.decoded);
        EXPECT_EQ(malformed, c.malformed);
    }
}

}  // namespace
}  // namespace velko
