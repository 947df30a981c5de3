// The one-sweep span pass against the literal rendering of the rules, on many small random
// lines over the characters that matter.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "conversion_state.h"
#include "span_reference.h"

namespace velko::markdown {
namespace {

// Each call starts from a fresh state, so only spanOpen carries over from one line to the next.
std::string RunSpanPass(const std::string& line, bool& spanOpen) {
    ConversionState state;
    state.baseClass = "velko_md";
    state.line = line;
    state.spanOpen = spanOpen;
    SpanPass(state);
    spanOpen = state.spanOpen;
    return state.line;
}

TEST(SpanPass, MatchesLiteralRulesOnRandomLines) {
    // The fixed seed repeats the same lines on each run, so a failure can be reproduced.
    std::mt19937 random(20240611);
    const std::string alphabet = "<.>|:ab ";
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::uniform_int_distribution<int> length(0, 24);
    for (int round = 0; round < 200000; ++round) {
        std::string line;
        const int n = length(random);
        for (int i = 0; i < n; ++i) line += alphabet[pick(random)];
        // Even rounds start with a span already open. Both flags must start equal, and the copy is
        // taken before RunSpanPass overwrites fastOpen.
        bool fastOpen = round % 2 == 0;
        bool referenceOpen = fastOpen;
        const std::string fast = RunSpanPass(line, fastOpen);
        const std::string reference = ReferenceSpanPass(line, "velko_md", referenceOpen);
        ASSERT_EQ(reference, fast) << "line: " << line;
        ASSERT_EQ(referenceOpen, fastOpen) << "line: " << line;
    }
}

TEST(SpanPass, NestedSpansAndItems) {
    bool open = false;
    // By the literal rules the outer "<." pairs with the first ".>", the one after y, and the
    // inner "<." with the last; the output still nests properly.
    EXPECT_EQ(RunSpanPass("<.a:x <.b:y.> z.>", open),
              "<span class=\"velko_md a\">x <span class=\"velko_md b\">y</span> z</span>");
    EXPECT_FALSE(open);
    // Without a ".>" all three items stay open; 3 has no colon, so its name is empty.
    EXPECT_EQ(RunSpanPass("<.a:1|b:2|3", open),
              "<span class=\"velko_md a\">1<span class=\"velko_md b\">2"
              "<span class=\"velko_md \">3");
    EXPECT_TRUE(open);
}

}  // namespace
}  // namespace velko::markdown
