#pragma once

#include <string>
#include <string_view>

namespace velko {

// `bytes` with every byte other than an ASCII letter, a digit and the characters of `kept`
// written as "%" and two upper-case hex digits, as addresses need it.
std::string PercentEncode(std::string_view bytes, std::string_view kept);

}  // namespace velko
