#pragma once

// The pieces of a call ("name((a|b))") that the fast and the reference substitution share: finding
// the bracket group, splitting the parameters, evaluating a built-in function, expanding a
// parameterised variable, error spans and the limits that stop runaway substitutions.

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "variables.h"

namespace velko::calls {

// At most this many expansions of one parameterised variable line per pass.
inline constexpr int kMaxExpansionsPerPass = 1000;
// Nested substitutions inside parameters deeper than this are not done; the call becomes an
// error span instead (a parameterised variable can otherwise nest itself without end).
inline constexpr int kMaxNestingDepth = 10;

inline constexpr std::string_view kPlaceholderZero = "%%0%%";
inline constexpr std::string_view kFunctionPrefix = "**@";

enum class LineKind { Skip, Plain, Function, Parameterised };

// One variable line split into name and value, with its role in substitution.
struct VariableLine {
    std::string_view name;
    std::string_view value;
    LineKind kind = LineKind::Skip;
};

VariableLine ClassifyLine(std::string_view line);
// Every line of the view, in order, the prepared list's last.
std::vector<VariableLine> FlattenVariables(const VariableView& variables);

// Where the bracket group of the first call of a name lies in a text.
struct BracketGroup {
    std::size_t groupStart = 0;  // first byte of the opening pair (right after the name)
    std::size_t paramStart = 0;  // first byte of the parameter text
    std::size_t paramEnd = 0;    // first byte of the closing pair
    std::size_t groupEnd = 0;    // first byte after the closing pair
};
std::optional<BracketGroup> FindBracketGroup(std::string_view text, std::string_view name);

// "#_#" becomes "|", one "|" is appended, and the text is split into entries (quoted pieces keep
// their "|"; doubled quotes inside them become one).
std::vector<std::string> SplitParameters(std::string_view parameterText);

enum class ReadStatus { Ok, Failed, TooDeep };

// State shared by one substitution and all the substitutions nested inside its parameters.
struct SharedState {
    const ReplaceContext& context;
    const FormatSettings& format;
    long callsLeft;
    FilesRead* filesRead;  // where "**@import**" notes the files it looks for; null for nowhere

    explicit SharedState(const ReplaceContext& ctx, FilesRead* read = nullptr);
    static const FormatSettings& DefaultFormat();
    // Counts one call; raises VelkoError once the budget is spent.
    void CountCall();
    // Raises VelkoError when a text would grow past the limit.
    void CheckSize(std::size_t size) const;
};

std::string ErrorSpan(const ReplaceContext& context, std::string_view message);

// One built-in function: its call name, the entries a call needs (fewer give
// "@name error: missing parameters") and its evaluation. Substitution evaluates the rows and the
// generator offers each as a "**@name**=" global, both from this one table, so a new built-in is
// one row plus its evaluation.
struct BuiltinFunction {
    std::string_view name;
    std::size_t entriesNeeded;
    std::string (*evaluate)(const std::vector<std::string>& entries, const SharedState& shared);
};
std::span<const BuiltinFunction> BuiltinFunctions();

// The result of a built-in function call (or of an unknown "**@" name) for its entries.
std::string EvaluateFunction(std::string_view name, const std::vector<std::string>& entries,
                             const SharedState& shared);
// The value with "%%0%%", "%%1%%", ... replaced one after the other by the entries.
std::string ExpandParameterised(std::string_view value, const std::vector<std::string>& entries,
                                const SharedState& shared);
// The result of a call whose bracket group could not be read.
std::string FailedCallResult(ReadStatus status, const ReplaceContext& context);
std::string TooManyExpansionsSpan(const ReplaceContext& context);

// Replaces every occurrence (left to right, not searching inserted text again); raises the size
// error before the result outgrows the limit. `insertedAt`, when given, receives the position of
// every inserted value in the result.
std::string ReplaceAll(std::string_view text, std::string_view name, std::string_view value,
                       const SharedState& shared, std::vector<std::size_t>* insertedAt = nullptr);

}  // namespace velko::calls
