/*
 * Checks text substitution, parameter reading and variable lookup on fixed examples with known
 * results. Case tables and several single tests go through one helper, which runs the fast and the
 * reference method on the same lines and compares them before the result is matched with the
 * expected lines. Tests that expect an exception or inspect the list of files read call the
 * methods directly. The context with base directory, date format, CSS class and limits belongs to
 * the fixture object, so a test can tighten a limit without affecting another. Views whose text
 * calls a built-in function include the shared list of function names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "call_parts.h"
#include "file_io.h"
#include "run_unprivileged.h"
#include "temp_dir.h"
#include "variables.h"
#include "velko_error.h"

namespace velko {
namespace {

// Turns each row of the built-in table into a line "name=" with an empty value, so a view can hold
// functions in the same form as variables.
NameValueList BuiltinEntries() {
    NameValueList entries;
    for (const calls::BuiltinFunction& function : calls::BuiltinFunctions())
        entries.push_back(std::string(function.name) + "=");
    return entries;
}
// Filled during static initialisation, before main runs, and only read by the tests.
const NameValueList kBuiltins = BuiltinEntries();

// The error markup under the default CSS class; a test that changes cssVelko has to spell out its
// span itself.
std::string Span(const std::string& message) {
    return "<span class=\"velko_error\">" + message + "</span>";
}

class Substitution : public ::testing::Test {
  protected:
    // gtest calls this on a fresh fixture object before each test body.
    void SetUp() override {
        // A directory of each test's own: the tests run side by side in separate processes. It
        // is open to all, as an unprivileged check must reach the files in it.
        dir_ = temp_.Path();
        ::chmod(dir_.c_str(), 0755);
        // Relative import names such as part.txt are looked up here, so files a test saves in dir_
        // are found by their bare names.
        context_.baseDir = dir_;
        // The context keeps only a pointer, so format_ must live as long as context_ is used; both
        // are members of the same fixture.
        context_.format = &format_;
    }

    // Runs both methods; they must agree, and the fast one's lines are returned.
    LineList Replace(const VariableView& variables, LineList lines) {
        // Both methods change the lines in place, so the reference needs its own copy, taken
        // before either one runs.
        LineList reference = lines;
        ReplaceVariablesReference(variables, reference, context_);
        ReplaceVariables(variables, lines, context_);
        // EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_EQ(lines, reference) << "fast and reference methods differ";
        return lines;
    }

    TempDir temp_;
    std::string dir_;
    // Fixed to the C locale so that a date without a pattern comes out as 03/15/23 whatever locale
    // the machine has.
    FormatSettings format_ = FormatSettings::CLocale();
    ReplaceContext context_;
};

// One row of a substitution table. The title also becomes part of the test's name, so it must be
// unique within its table and made of letters and digits. Variables are "name=value" lines whose
// order matters, as the first line with a name wins.
struct ReplaceCase {
    const char* title;
    std::vector<std::string> variables;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
};

// Test listings show the case's title instead of a dump of its bytes.
void PrintTo(const ReplaceCase& c, std::ostream* os) {
    *os << c.title;
}

// The fixture derives from plain Test, so the parameter support comes in through
// WithParamInterface instead of TestWithParam.
class ReplaceTable : public Substitution, public ::testing::WithParamInterface<ReplaceCase> {};

// The case's own variables stand before the built-in names in the view, so on an equal name the
// case's line would win.
TEST_P(ReplaceTable, GivesTheExpectedLines) {
    const ReplaceCase& c = GetParam();
    const NameValueList variables{LineList(c.variables)};
    EXPECT_EQ(Replace({&variables, &kBuiltins}, LineList(c.lines)), LineList(c.expected))
        << c.title;
}

// gtest appends this to the instance name; without it the cases would be numbered and a failure
// harder to place.
std::string CaseName(const ::testing::TestParamInfo<ReplaceCase>& info) {
    return info.param.title;
}

// The results follow from three passes over the list in order. With d, c, b, a listed, *a* becomes
// [*b*], then [[*c*]], then [[[*d*]]], and no pass is left for *d*. Inserted text is not searched
// again within the same step, so a=aa only doubles per pass: 2, 4, 8 letters.
INSTANTIATE_TEST_SUITE_P(
    Variables, ReplaceTable,
    ::testing::Values(
        ReplaceCase{"FirstLineWins",
                    {"*title*=Start", "*title*=Home"},
                    {"<h1>*title*</h1>"},
                    {"<h1>Start</h1>"}},
        ReplaceCase{"CaseSensitive", {"*Title*=X"}, {"*title* *Title*"}, {"*title* X"}},
        ReplaceCase{"ChainSecondPass", {"*b*=B", "*a*=[*b*]"}, {"*a*"}, {"[B]"}},
        ReplaceCase{"ThreeChainedReverse", {"*c*=C", "*b*=[*c*]", "*a*=[*b*]"}, {"*a*"}, {"[[C]]"}},
        ReplaceCase{"FourChainedStopsShort",
                    {"*d*=D", "*c*=[*d*]", "*b*=[*c*]", "*a*=[*b*]"},
                    {"*a*"},
                    {"[[[*d*]]]"}},
        ReplaceCase{
            "CommentAndBlankLines", {"note", "", "*x*=y"}, {"*x* note", ""}, {"y note", ""}},
        ReplaceCase{"ValueWithEquals", {"*eq*=a=b"}, {"*eq*"}, {"a=b"}},
        ReplaceCase{"TrailingBlankInName", {"*x* =y"}, {"*x*", "*x* after"}, {"*x*", "yafter"}},
        ReplaceCase{"OwnNameGrowsOncePerPass", {"*x*=a*x*"}, {"*x*"}, {"aaa*x*"}},
        ReplaceCase{"InsertedTextNotSearchedAgain", {"a=aa"}, {"a"}, {"aaaaaaaa"}},
        ReplaceCase{"ValueWithLineBreaksSplitsLines", {"*v*=a\nb"}, {"1*v*2"}, {"1a", "b2"}},
        // a value ending in CR before the line end makes one line break, not two
        ReplaceCase{"ValueEndingInCrBeforeLineEnd", {"*v*=a\r"}, {"x*v*", "y"}, {"xa", "y"}},
        ReplaceCase{"ValueEndingInCrBeforeText", {"*v*=a\r"}, {"*v**v*"}, {"a", "a"}},
        ReplaceCase{"ValueWithCrLf", {"*v*=a\r\nb"}, {"*v*"}, {"a", "b"}},
        ReplaceCase{
            "LinesHoldingLineBreaksAreSplit", {"*x*=y"}, {"a\nb*x*\r\nc"}, {"a", "by", "c"}},
        ReplaceCase{"EmptyNameReplacesNothing", {"=zzz"}, {"abc"}, {"abc"}}),
    CaseName);

// Parameters get one extra empty entry at the end. So *em*((a|b)) fills %%0%%, %%1%% and an empty
// %%2%%, while %%3%% stays as written. Likewise @if with three parameters has four entries and an
// empty "else", but with two it has three and reports missing parameters. Entries are filled in
// one after another, so a %%1%% brought in by entry 0 is still replaced. In dates, 45000.5 is noon
// of day 45000, and an empty day counts as day 0, in 1899.
INSTANTIATE_TEST_SUITE_P(
    Calls, ReplaceTable,
    ::testing::Values(
        ReplaceCase{"IfEqual", {}, {"**@if**((a|a|yes|no))"}, {"yes"}},
        ReplaceCase{"IfCaseSensitive", {}, {"**@if**((a|A|yes|no))"}, {"no"}},
        ReplaceCase{"IfThreeParameters", {}, {"[**@if**((a|b|yes))]"}, {"[]"}},
        ReplaceCase{
            "IfTwoParameters", {}, {"**@if**((a|b))"}, {Span("@if error: missing parameters")}},
        ReplaceCase{"DatetimeWithPattern",
                    {},
                    {"**@datetime**((45000.5|yyyy-mm-dd hh:nn))"},
                    {"2023-03-15 12:00"}},
        ReplaceCase{"DatetimeEmptyDay", {}, {"**@datetime**((|yyyy))"}, {"1899"}},
        ReplaceCase{"DatetimeNoPatternAtMidnight", {}, {"**@datetime**((45000))"}, {"03/15/23"}},
        ReplaceCase{"DatetimeQuotedText", {}, {"**@datetime**((45000|dd 'at' hh))"}, {"15 at 00"}},
        ReplaceCase{
            "ImportMissing", {}, {"**@import**((missing.txt))"}, {Span("import: file not found")}},
        ReplaceCase{"ForIsReserved", {}, {"**@for**((x))"}, {Span("for: not implemented yet")}},
        ReplaceCase{"ThreeCallsPerText",
                    {},
                    {"**@if**((a|a|1|2)) **@if**((a|a|1|2)) **@if**((a|a|1|2)) **@if**((a|a|1|2))"},
                    {"1 1 1 **@if**((a|a|1|2))"}},
        ReplaceCase{"NoClosingPair",
                    {},
                    {"**@if**((a|b|c|d)"},
                    {Span("Error: missing brackets") + "((a|b|c|d)"}},
        ReplaceCase{"MentionWithoutBrackets",
                    {},
                    {"**@if** and more text"},
                    {Span("Error: missing brackets") + " and more text"}},
        ReplaceCase{"SamePairNested",
                    {},
                    {"**@if**((*x*|((y))|a|b))"},
                    {Span("Error: missing brackets") + "((*x*|((y))|a|b))"}},
        ReplaceCase{"UnknownFunction",
                    {"**@zz**="},
                    {"a**@zz**((x|y))b"},
                    {"a" + Span("Error: unknown function") + "b"}},
        ReplaceCase{"ParameterisedTwoEntries",
                    {"*em*=<em>%%0%%</em>%%1%%%%2%%%%3%%"},
                    {"*em*((a|b))"},
                    {"<em>a</em>b%%3%%"}},
        ReplaceCase{"ParameterisedExtraEmptyEntry",
                    {"*em*=<em>%%0%%</em>%%1%%"},
                    {"*em*((a))"},
                    {"<em>a</em>"}},
        ReplaceCase{
            "EveryCallExpanded", {"*m*=[%%0%%]"}, {"*m*((x|y)) and *m*((z))"}, {"[x] and [z]"}},
        ReplaceCase{"PlaceholderFromEarlierEntry", {"*m*=%%0%%"}, {"*m*((<%%1%%>|b))"}, {"<b>"}},
        ReplaceCase{"QuotedParameter", {"*q*=[%%0%%][%%1%%]"}, {"*q*((\"a|b\"|c))"}, {"[a|b][c]"}},
        ReplaceCase{"InternalLink",
                    {"*velko_ilink*=<a href=\"%%0%%\">%%1%%</a>", "**pageref3**=p3.html",
                     "**nameref3**=Three"},
                    {"*velko_ilink*{{**pageref3**#_#**nameref3**}}"},
                    {"<a href=\"p3.html\">Three</a>"}},
        ReplaceCase{
            "IfWithVariable", {"*lang*=de"}, {"**@if**[[*lang*|de|Hallo|Hello]]"}, {"Hallo"}},
        ReplaceCase{"NestedCallQuoted",
                    {"*a*=x"},
                    {"**@if**[[*a*|x|\"**@datetime**((45000|yyyy))\"]]"},
                    {"2023"}},
        ReplaceCase{"TooManyExpansions",
                    {"*r*=%%0%%*r*(())"},
                    {"*r*((a))"},
                    {"a" + Span("Error: too many expansions") + "(())"}}),
    CaseName);

// Imported text is itself substituted: *who* and the @if in the file are both resolved. The file's
// last line end is inserted too, which puts </div> on a line of its own.
TEST_F(Substitution, ImportInsertsTheFileAndReplacesItsVariables) {
    LineList{"first *who*", "**@if**((1|1|same|other))"}.SaveToFile(dir_ + "/part.txt");
    const NameValueList variables{"*who*=me"};
    EXPECT_EQ(Replace({&variables, &kBuiltins}, {"<div>", "**@import**((part.txt))</div>"}),
              (LineList{"<div>", "first me", "same", "</div>"}));
}

// The class is the base plus "_error", so "site" gives site_error.
TEST_F(Substitution, ErrorSpansUseTheCssClassBase) {
    context_.cssVelko = "site";
    EXPECT_EQ(Replace(kBuiltins, {"**@for**((x))"}),
              LineList{"<span class=\"site_error\">for: not implemented yet</span>"});
}

// The same words pass in the table when 'at' is quoted; unquoted they make the pattern invalid,
// which raises an error instead of leaving a span in the text.
TEST_F(Substitution, InvalidDatetimePatternStops) {
    LineList lines{"**@datetime**((45000|dd at hh))"};
    EXPECT_THROW(ReplaceVariables(kBuiltins, lines, context_), VelkoError);
}

TEST_F(Substitution, ImportOfAnUnreadableFileStops) {
    // A regular file whose reading fails for everyone, root included.
    LineList mem{"**@import**((/proc/self/mem))"};
    // Unlike a missing file, which only gives an error span, a file that exists but cannot be read
    // must raise an error.
    EXPECT_THROW(ReplaceVariables(kBuiltins, mem, context_), VelkoError);

    // A file without read permission; root reads it anyway, so the import runs unprivileged.
    const std::string path = dir_ + "/locked.txt";
    LineList{"secret"}.SaveToFile(path);
    // An ASSERT, since with the permissions still in place the check below would prove nothing.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // The outcome comes back as a number: 0 for an error that names the file, 1 for no error at
    // all, 2 for an error without the path.
    const int status = RunUnprivileged([&] {
        try {
            LineList lines{"**@import**((locked.txt))"};
            ReplaceVariables(kBuiltins, lines, context_);
            return 1;
        } catch (const VelkoError& error) {
            // The call names only locked.txt, yet the message must hold the full path that was
            // tried.
            return std::string(error.what()).find(path) != std::string::npos ? 0 : 2;
        }
    });
    EXPECT_EQ(status, 0);
}

TEST_F(Substitution, ImportsReportEveryFileTheyLookedFor) {
    LineList{"part"}.SaveToFile(dir_ + "/part.txt");
    const std::string part = dir_ + "/part.txt";
    const std::string gone = dir_ + "/gone.txt";
    // A call inside parameters, a call composed from two values, a missing file, an absolute name.
    const NameValueList variables{"*a*=**@imp", "*b*=ort**((gone.txt))"};
    // *a* and *b* together form **@import**((gone.txt)), a call that exists only after both values
    // are inserted.
    const LineList lines{"**@if**[[1|1|\"**@import**((part.txt))\"]] **@import**((part.txt))",
                         "*a**b* **@import**((" + part + "))"};
    FilesRead fast;
    FilesRead reference;
    LineList fastLines = lines;
    LineList referenceLines = lines;
    ReplaceVariables({&variables, &kBuiltins}, fastLines, context_, &fast);
    ReplaceVariablesReference({&variables, &kBuiltins}, referenceLines, context_, &reference);
    // The empty lines come from the line end of the imported file. The import inside the @if
    // parameter leaves none behind, so "part part" stays on one line.
    EXPECT_EQ(fastLines, (LineList{"part part", "", Span("import: file not found") + " part", ""}));
    // Paths are noted in the order of the lookups, with repeats kept and the missing file
    // included. Relative names appear with the base directory in front, the absolute one as
    // written.
    EXPECT_EQ(fast, (FilesRead{part, part, gone, part}));
    EXPECT_EQ(reference, fast);

    // Nothing read, nothing noted and nothing allocated.
    FilesRead none;
    // *a* alone yields just "**@imp", which is no call, so this text imports nothing.
    LineList plain{"*a* **@if**((x|x|y|z))"};
    ReplaceVariables({&variables, &kBuiltins}, plain, context_, &none);
    EXPECT_EQ(none.capacity(), 0u);
}

TEST_F(Substitution, SelfNestingCallsEndInAnErrorSpan) {
    // *m* brings in a call of *n* whose parameter holds *m* again: every level nests one deeper.
    const NameValueList variables{"*n*=<%%0%%>", "*m*=*n*[[*m*]]"};
    const LineList lines = Replace({&variables, &kBuiltins}, {"*n*((*m*))"});
    // Only a substring is compared, because the span ends up inside the angle brackets added by
    // the outer levels.
    EXPECT_THAT(lines.Text(), ::testing::HasSubstr("Error: calls nested too deeply"));
}

// Each pass turns one *a* into 16, as the four lines double it in turn. That gives 16, 256 and
// then 4096 copies of three bytes, so the limit of 10000 bytes is exceeded in the third pass.
TEST_F(Substitution, RunawayGrowthAndCallCountsStop) {
    context_.maxTextBytes = 10000;
    const NameValueList doubling{"*a*=*b**b*", "*b*=*c**c*", "*c*=*d**d*", "*d*=*a**a*"};
    LineList lines{"*a*"};
    EXPECT_THROW(ReplaceVariables(doubling, lines, context_), VelkoError);
    LineList reference{"*a*"};
    EXPECT_THROW(ReplaceVariablesReference(doubling, reference, context_), VelkoError);

    // The lines below hold two @if calls and four of *p*, six against a limit of five; their text
    // stays far below the byte limit set above.
    context_.maxCalls = 5;
    LineList calls{"**@if**((a|a|1|2)) **@if**((a|a|1|2))", "*p*((1)) *p*((2)) *p*((3)) *p*((4))"};
    const NameValueList parameterised{"*p*=%%0%%"};
    EXPECT_THROW(ReplaceVariables({&kBuiltins, &parameterised}, calls, context_), VelkoError);
}

// *site* comes from the second list, but the *title* inside its value is still taken from the
// first, so the page's value overrides the global one.
TEST_F(Substitution, ListsOfTheViewCountAsOneListInOrder) {
    const NameValueList page{"*title*=Page"};
    const NameValueList global{"*title*=Site", "*site*=[*title*]"};
    EXPECT_EQ(Replace({&page, &global}, {"*site*"}), LineList{"[Page]"});
}

// One row of the parameter table: the text to read from, the expected return value, the expected
// entries, and the text left once the bracket group is cut out. On failure the entries are empty
// and the rest equals the text.
struct ReadCase {
    const char* title;
    const char* text;
    bool ok;
    std::vector<std::string> entries;
    const char* rest;
};

// gtest finds this overload through the argument's namespace, so it must stay in the same
// namespace as ReadCase.
void PrintTo(const ReadCase& c, std::ostream* os) {
    *os << c.title;
}

class ReadParametersTable : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadParametersTable, ReadsTheBracketGroup) {
    const ReadCase& c = GetParam();
    // The line break in *v* matters: once inserted into the parameters it separates entries, so
    // N((*w*|*v*)) gives W, x, y and the closing empty entry.
    const NameValueList variables{"*v*=x\ny", "*w*=W"};
    LineList lines = LineList::FromText(c.text);
    // Starts non-empty to show that old entries are dropped, even when reading fails.
    std::vector<std::string> entries{"left over"};
    EXPECT_EQ(ReadParameters(lines, "N", variables, ReplaceContext{}, entries), c.ok);
    EXPECT_EQ(entries, c.entries);
    // Text() ends the last line with a line break, which the table leaves out of the rest.
    EXPECT_EQ(lines.Text(), std::string(c.rest) + "\n");
}

// The first mention of the name that is followed by an opening pair decides which closing pair is
// sought: in N{{a)) N((b)) that is }}, so the call fails although a complete group follows. A line
// break written directly in the parameters stays within its entry, unlike one that comes from a
// variable's value.
INSTANTIATE_TEST_SUITE_P(
    Calls, ReadParametersTable,
    ::testing::Values(
        ReadCase{"Round", "aN((a|b))z", true, {"a", "b", ""}, "aNz"},
        ReadCase{"EmptyBrackets", "N(())", true, {"", ""}, "N"},
        ReadCase{"Square", "N[[a]]", true, {"a", ""}, "N"},
        ReadCase{"Curly", "N{{a}}", true, {"a", ""}, "N"},
        ReadCase{"Angle", "N<<a>>", true, {"a", ""}, "N"},
        ReadCase{"Guillemets",
                 "N\xC2\xAB\xC2\xAB"
                 "a|b\xC2\xBB\xC2\xBB!",
                 true,
                 {"a", "b", ""},
                 "N!"},
        ReadCase{"OtherPairInside", "N((a|[[b]]))", true, {"a", "[[b]]", ""}, "N"},
        ReadCase{"SamePairInside", "N((a|((b))|c))", false, {}, "N((a|((b))|c))"},
        ReadCase{"NoClosing", "N((a", false, {}, "N((a"},
        ReadCase{"PairChosenByFirstMention", "N{{a)) N((b))", false, {}, "N{{a)) N((b))"},
        ReadCase{"FirstMentionWithoutBrackets", "N x N((a))", true, {"a", ""}, "N x N"},
        ReadCase{"HashUnderscoreHash", "N((a#_#b))", true, {"a", "b", ""}, "N"},
        ReadCase{"QuotedPiece", "N((\"a|b\"|c))", true, {"a|b", "c", ""}, "N"},
        ReadCase{
            "DoubledQuotes", "N((\"say \"\"hi\"\"\"x|c))", true, {"say \"hi\"", "x", "c", ""}, "N"},
        ReadCase{"SpansLines", "N((a\nb))", true, {"a\nb", ""}, "N"},
        ReadCase{"NestedSubstitution", "N((*w*|*v*))", true, {"W", "x", "y", ""}, "N"},
        ReadCase{"NotTrimmed", "N(( a ))", true, {" a ", ""}, "N"},
        // An unclosed quote keeps the rest of the written parameters, "|" included; the entry
        // that the appended "|" makes still follows. The closing pair is found regardless.
        ReadCase{"UnclosedQuote", "N((x|\"a|b\"\"c))", true, {"x", "a|b\"c", ""}, "N"},
        ReadCase{"UnclosedQuoteEndsAtTheClosingPair", "N((\"a))b))", true, {"a", ""}, "Nb))"},
        ReadCase{"LoneQuote", "N((\"))", true, {"", ""}, "N"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.title); });

// Lookup ignores case, while substitution does not. The value is everything after the first "=",
// so *author* gives me=you. An unknown name, an empty one and a line without "=" such as "note"
// give an empty string. A prepared list must behave like the plain one, alone or behind other
// lists.
TEST(Lookup, FirstLineMatchingIgnoringCase) {
    const NameValueList header{"note", "*pagename*=", "*Title*=X"};
    const NameValueList global{"*TITLE*=Y", "*author*=me=you"};
    EXPECT_EQ(LookupVariable({&header, &global}, "*title*"), "X");
    EXPECT_EQ(LookupVariable({&header, &global}, "*AUTHOR*"), "me=you");
    EXPECT_EQ(LookupVariable({&header, &global}, "*pagename*"), "");
    EXPECT_EQ(LookupVariable({&header, &global}, "note"), "");
    EXPECT_EQ(LookupVariable({&header, &global}, ""), "");
    const CompiledVariableList prepared(global);
    EXPECT_EQ(LookupVariable(VariableView({&header}, prepared), "*title*"), "X");
    EXPECT_EQ(LookupVariable(VariableView({&header}, prepared), "*AUTHOR*"), "me=you");
    EXPECT_EQ(LookupVariable(prepared, "*title*"), "Y");
}

// The name is found even below the body marker, and the first of two lines with it wins. A missing
// file gives an empty string instead of an error.
TEST(Lookup, ReadSourceVariableSearchesTheWholeFile) {
    const TempDir temp;
    const std::string path = temp / "velko_source.source";
    LineList{"*title*=T", "<!-- body -->", "text", "*pagename*=Welcome", "*pagename*=Later"}
        .SaveToFile(path);
    EXPECT_EQ(ReadSourceVariable(path, "*PageName*"), "Welcome");
    EXPECT_EQ(ReadSourceVariable(path + ".missing", "*pagename*"), "");
}

// Every row of the built-in table is evaluated: a call with enough entries gives neither the
// unknown-function span nor the call itself, and one entry short gives the row's own error.
TEST_F(Substitution, EveryBuiltinRowIsEvaluated) {
    const calls::SharedState shared(context_);
    EXPECT_EQ(calls::BuiltinFunctions().size(), kBuiltins.size());
    for (const calls::BuiltinFunction& function : calls::BuiltinFunctions()) {
        SCOPED_TRACE(std::string(function.name));
        const std::string name(function.name);
        // Four entries are enough for each row, and the first two suit a date call; @if merely
        // compares them, and @import takes 45000 as the name of a file that is not there.
        const LineList out = Replace(kBuiltins, {name + "((45000|yyyy|c|d))"});
        EXPECT_THAT(out.Text(), ::testing::Not(::testing::HasSubstr("**@")));
        EXPECT_THAT(out.Text(), ::testing::Not(::testing::HasSubstr("unknown function")));

        // Needs entriesNeeded to be at least 1, as one less is used as the vector's size. The
        // function is called directly because a written call would add its extra empty entry and
        // no longer be one short.
        const std::vector<std::string> tooFew(function.entriesNeeded - 1, "x");
        // Cuts the two asterisks from both ends of the name: **@if** has 7 characters, so 3 are
        // taken from position 2, giving @if.
        EXPECT_EQ(calls::EvaluateFunction(name, tooFew, shared),
                  Span(name.substr(2, name.size() - 4) + " error: missing parameters"));
    }
}

}  // namespace
}  // namespace velko
