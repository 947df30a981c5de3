#pragma once

// A variable list prepared for the fast substitution: every line classified, the distinct names
// indexed with the lines that use each, and the automaton that finds the names in a text. A
// substitution prepares the lists of its view this way; a CompiledVariableList holds one prepared
// for many substitutions.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "call_parts.h"
#include "name_matcher.h"

namespace velko::detail {

inline constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

struct VariableSegment {
    std::vector<calls::VariableLine> lines;
    std::vector<std::int32_t> nameOfLine;  // index into names, -1 for lines that do nothing
    std::vector<std::string_view> names;   // distinct, in order of first use
    std::vector<std::int32_t>
        lineStart;  // lines of name k: lineIndex[lineStart[k] .. lineStart[k+1])
    std::vector<std::int32_t> lineIndex;
    std::vector<char> valueHasCr;        // per line
    std::vector<char> nameHasLf;         // per line
    std::size_t firstPlain = kNoLine;    // the first plain variable line
    // None when there are no names. Shared: a list of the same names in the same order (the
    // variables of one page after another) takes the automaton made for the last one.
    std::shared_ptr<const NameMatcher> matcher;

    explicit VariableSegment(std::vector<calls::VariableLine> classified);

    // The index of a name, -1 when the segment has no line of that name.
    std::int32_t Find(std::string_view name) const;

  private:
    std::unordered_map<std::string_view, std::int32_t> byName_;
};

}  // namespace velko::detail
