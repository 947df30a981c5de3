#pragma once

// Entry points of the two substitution methods below the public interface: they take the variable
// lines already split and the state shared with nested substitutions.

#include <string_view>
#include <vector>

#include "call_parts.h"

namespace velko::detail {

void RunReference(const std::vector<calls::VariableLine>& variables, LineList& lines,
                  calls::SharedState& shared, int depth);

}  // namespace velko::detail
