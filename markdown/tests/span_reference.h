#pragma once

// A literal, deliberately slow rendering of the span rules, used to check the one-sweep span
// pass of the converter on small inputs (tests and fuzzing only).

#include <string>
#include <string_view>

namespace velko::markdown {

// Rewrites `line` by the span rules word for word: first the ".>" that closes an earlier
// line's span, then one "<." after another, rebuilding and rescanning the line each time.
// `spanOpen` is set as the converter sets it; left alone when the line holds no "<.".
std::string ReferenceSpanPass(std::string line, std::string_view baseClass, bool& spanOpen);

}  // namespace velko::markdown
