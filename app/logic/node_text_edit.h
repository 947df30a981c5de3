#pragma once

// A node text in the tree's in-place editor. The editor holds Unicode text, a node text holds
// bytes, usually UTF-8. So that a name that is not valid UTF-8 ("caf\xE9.source") keeps its
// bytes through an edit, each byte of it that does not belong to a valid UTF-8 sequence is
// shown as the private-use character U+F700 + byte (U+F780 to U+F7FF) and turned back into that
// byte when the edit is committed. In such a name, the bytes of a character that is itself one
// of U+F780 to U+F7FF are shown the same way, so the way back is exact.

#include <string>
#include <string_view>

namespace velko {

// Whether `bytes` is valid UTF-8: no stray or missing continuation byte, no overlong form, no
// surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view bytes);

// The text the in-place editor starts with, as UTF-8: `bytes` itself when it is valid UTF-8,
// else with the bytes shown as above.
std::string EditableNodeText(std::string_view bytes);

// The node text an edit gives: `edited` (UTF-8) as it is when `original` (the node's text
// before the edit) is valid UTF-8, else with U+F780 to U+F7FF turned back into their bytes.
std::string CommittedNodeText(std::string_view edited, std::string_view original);

}  // namespace velko
