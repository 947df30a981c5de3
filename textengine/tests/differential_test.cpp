// The fast substitution against the reference method on random variable lists and texts: both
// must leave byte for byte the same lines, or both raise an error.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "file_io.h"
#include "temp_dir.h"
#include "variables.h"
#include "velko_error.h"

namespace velko {
namespace {

// Names that overlap and share prefixes, functions, and pieces that build calls. They begin with
// six different bytes, so lists have one, a few or many bytes that begin a name (the scan skips to
// those bytes in a different way for each).
const std::vector<std::string> kNames = {
    "*a*",         "*ab*",    "*a",  "a*",   "*b*",     "**x**",         "**x",
    "x**",         "*p*",     "*q*", "*pq*", "**@if**", "**@datetime**", "**@for**",
    "**@import**", "**@zz**", "ab",  "b",    "*",       "#n#",           "c"};
const std::vector<std::string> kPieces = {"((",
                                          "))",
                                          "[[",
                                          "]]",
                                          "{{",
                                          "}}",
                                          "<<",
                                          ">>",
                                          "\xC2\xAB\xC2\xAB",
                                          "\xC2\xBB\xC2\xBB",
                                          "|",
                                          "#_#",
                                          "\"",
                                          "\"\"",
                                          "%%0%%",
                                          "%%1%%",
                                          "%%2%%",
                                          "\r",
                                          "\r\n",
                                          "\n",
                                          " ",
                                          "x",
                                          "yy",
                                          "45000.5",
                                          "yyyy",
                                          "dd",
                                          "hh:nn",
                                          "a",
                                          "(",
                                          ")",
                                          "*",
                                          "exists.txt",
                                          "missing.txt"};

class RandomCase {
  public:
    explicit RandomCase(unsigned seed) : rng_(seed) {}

    std::string Name() { return kNames[Pick(kNames.size())]; }

    // A fragment of text: names, call pieces, or a whole call with some pair.
    std::string Fragment(int depth) {
        const int kind = static_cast<int>(Pick(10));
        if (kind < 4) return Name();
        if (kind < 8 || depth > 1) return kPieces[Pick(kPieces.size())];
        static const char* opens[] = {"((", "[[", "{{", "<<", "\xC2\xAB\xC2\xAB"};
        static const char* closes[] = {"))", "]]", "}}", ">>", "\xC2\xBB\xC2\xBB"};
        const std::size_t pair = Pick(5);
        std::string call = Name() + opens[pair];
        const std::size_t params = Pick(4);
        for (std::size_t i = 0; i < params; ++i) {
            if (i > 0) call += Pick(4) == 0 ? "#_#" : "|";
            if (Pick(5) == 0) {
                call += "\"" + Text(depth + 1, 2) + "|" + "\"\"\"";
            } else {
                call += Text(depth + 1, 3);
            }
        }
        if (Pick(8) != 0) call += closes[pair];
        return call;
    }

    std::string Text(int depth, std::size_t maxFragments) {
        std::string text;
        const std::size_t n = Pick(maxFragments + 1);
        for (std::size_t i = 0; i < n; ++i) text += Fragment(depth);
        return text;
    }

    NameValueList Variables() {
        NameValueList list;
        const std::size_t n = 1 + Pick(9);
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t kind = Pick(12);
            if (kind == 0) {
                list.push_back("comment without equals");
            } else if (kind == 1) {
                list.push_back("=value of an empty name");
            } else {
                std::string value = Text(1, 3);
                if (kind < 5) value += "%%0%%";
                list.push_back(Name() + "=" + value);
            }
        }
        return list;
    }

    LineList Lines() {
        LineList lines;
        const std::size_t n = Pick(5);
        for (std::size_t i = 0; i < n; ++i) lines.push_back(Text(0, 6));
        return lines;
    }

  private:
    std::size_t Pick(std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
    }
    std::mt19937 rng_;
};

struct Outcome {
    LineList lines;
    std::string error;
    FilesRead filesRead;
};

// The fast method as the reference's signature has it.
void FastMethod(const VariableView& variables, LineList& lines, const ReplaceContext& context,
                FilesRead* filesRead) {
    ReplaceVariables(variables, lines, context, filesRead);
}

template <typename Method>
Outcome RunMethod(Method method, const VariableView& view, LineList lines,
                  const ReplaceContext& context) {
    Outcome outcome;
    try {
        method(view, lines, context, &outcome.filesRead);
    } catch (const VelkoError& e) {
        outcome.error = e.what();
    }
    outcome.lines = std::move(lines);
    return outcome;
}

TEST(Differential, FastMatchesReferenceOnRandomCases) {
    // The imports read one small file beside the test.
    const TempDir temp;
    const std::string& dir = temp.Path();
    {
        LineList file{"imported *a* line", "**@if**((1|1|one|two))"};
        file.SaveToFile(dir + "/exists.txt");
    }
    ReplaceContext context;
    context.baseDir = dir;
    context.maxTextBytes = 64 << 10;
    context.maxCalls = 300;

    int errors = 0;
    int casesThatRead = 0;
    for (unsigned seed = 1; seed <= 4000; ++seed) {
        RandomCase random(seed);
        const NameValueList first = random.Variables();
        const NameValueList second = random.Variables();
        const VariableView view{&first, &second};
        const LineList lines = random.Lines();
        const Outcome reference = RunMethod(ReplaceVariablesReference, view, lines, context);
        errors += reference.error.empty() ? 0 : 1;
        casesThatRead += reference.filesRead.empty() ? 0 : 1;
        if (getenv("VELKO_DIFF_VERBOSE")) fprintf(stderr, "%u %s\n", seed, reference.error.c_str());
        // The same list three ways: two plain lists, the second list prepared behind the first,
        // and both in one prepared list (the reference must agree with itself on the last).
        NameValueList both = first;
        both.insert(both.end(), second.begin(), second.end());
        const CompiledVariableList preparedSecond(second);
        const CompiledVariableList preparedBoth(both);
        const VariableView views[] = {view, VariableView({&first}, preparedSecond),
                                      VariableView(preparedBoth)};
        for (const VariableView& fastView : views) {
            const Outcome fast = RunMethod(FastMethod, fastView, lines, context);
            ASSERT_EQ(fast.error, reference.error) << "seed " << seed;
            if (reference.error.empty()) {
                ASSERT_EQ(fast.lines, reference.lines) << "seed " << seed << "\nvariables:\n"
                                                       << first.Text() << second.Text() << "text:\n"
                                                       << lines.Text();
                ASSERT_EQ(fast.filesRead, reference.filesRead) << "seed " << seed;
            }
            // The same substitution giving text: the reference's text, and "unchanged" only
            // when the lines are.
            std::string text;
            std::string error;
            bool set = false;
            try {
                set = ReplaceVariablesToText(fastView, lines, text, context);
            } catch (const VelkoError& e) {
                error = e.what();
            }
            ASSERT_EQ(error, reference.error) << "seed " << seed;
            if (reference.error.empty()) {
                ASSERT_EQ(text, reference.lines.Text()) << "seed " << seed;
                if (!set) {
                    ASSERT_EQ(lines, reference.lines) << "seed " << seed;
                }
            }
        }
        const Outcome referencePrepared = RunMethod(
            ReplaceVariablesReference, VariableView({&first}, preparedSecond), lines, context);
        ASSERT_EQ(referencePrepared.error, reference.error) << "seed " << seed;
        ASSERT_EQ(referencePrepared.lines, reference.lines) << "seed " << seed;
    }
    // Invalid patterns and runaway self-calls stop some cases; most must run through.
    EXPECT_LT(errors, 800);
    EXPECT_GT(casesThatRead, 20);
}

// The variables a substitution reports as used are all it depends on: changing the value of
// any other line (keeping whether it is parameterised) leaves the result as it was.
TEST(Differential, OnlyTheVariablesReadDecideTheResult) {
    const TempDir temp;
    ReplaceContext context;
    context.baseDir = temp.Path();
    context.maxTextBytes = 64 << 10;
    context.maxCalls = 300;
    int unusedLinesChanged = 0;
    for (unsigned seed = 1; seed <= 1500; ++seed) {
        RandomCase random(seed);
        const NameValueList first = random.Variables();
        const NameValueList second = random.Variables();
        const LineList lines = random.Lines();
        LineList result = lines;
        VariablesRead read;
        try {
            ReplaceVariables(VariableView{&first, &second}, result, context, nullptr, &read);
        } catch (const VelkoError&) {
            continue;
        }
        // Every line whose name was not read gets another value.
        auto changed = [&](const NameValueList& list) {
            NameValueList copy = list;
            for (std::string& line : copy) {
                const std::size_t equals = line.find('=');
                if (equals == std::string::npos) continue;
                const std::string name = line.substr(0, equals);
                if (std::find(read.begin(), read.end(), name) != read.end()) continue;
                line += "*a*Z";
                ++unusedLinesChanged;
            }
            return copy;
        };
        const NameValueList otherFirst = changed(first);
        const NameValueList otherSecond = changed(second);
        const CompiledVariableList preparedSecond(otherSecond);
        LineList again = lines;
        VariablesRead readAgain;
        std::string text;
        ReplaceVariables(VariableView({&otherFirst}, preparedSecond), again, context, nullptr,
                         &readAgain);
        ASSERT_EQ(again, result) << "seed " << seed;
        std::sort(read.begin(), read.end());
        std::sort(readAgain.begin(), readAgain.end());
        ASSERT_EQ(readAgain, read) << "seed " << seed;
        ReplaceVariablesToText(VariableView({&otherFirst}, preparedSecond), lines, text, context,
                               nullptr, &readAgain);
        ASSERT_EQ(text, result.Text()) << "seed " << seed;
    }
    EXPECT_GT(unusedLinesChanged, 1000);
}

}  // namespace
}  // namespace velko
