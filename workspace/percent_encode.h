#pragma once

#include <string>
#include <string_view>

namespace velko {

// `bytes` with every byte other than an ASCII letter, a digit and the characters of `kept`
// written as "%" and two upper-case hex digits, as addresses need it.
std::string PercentEncode(std::string_view bytes, std::string_view kept);

// `text` with every "%" and two hex digits (either case) turned into that byte. A "%" without
// two hex digits after it stays as it is; `malformed`, when given, is then set to true.
std::string PercentDecoded(std::string_view text, bool* malformed = nullptr);

}  // namespace velko
