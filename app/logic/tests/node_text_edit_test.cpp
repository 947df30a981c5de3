// A node text through the tree's in-place editor: bytes that are not UTF-8 come back unchanged,
// also when the user edits the rest of the name.

#include "node_text_edit.h"

#include <gtest/gtest.h>

#include <string>

using namespace velko;

namespace {

// The edit the user makes: `from` replaced by `to` in the editor's text.
std::string Edited(std::string text, const std::string& from, const std::string& to) {
    text.replace(text.find(from), from.size(), to);
    return text;
}

}  // namespace

TEST(NodeTextEditTest, ValidUtf8Table) {
    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain.source", true},
        {"caf\xC3\xA9.source", true},
        {"\xF0\x9F\x98\x80.source", true},  // four bytes
        {"\xE0\xA4\x85.source", true},      // U+0905, the lowest three-byte lead
        {"\xEF\x9E\x80", true},             // U+F780, a character like any other here
        {"caf\xE9.source", false},          // Latin-1
        {"\xC3", false},                    // cut short
        {"\xC3\x28", false},                // no continuation
        {"\x80", false},                    // stray continuation
        {"\xC0\xAF", false},                // overlong "/"
        {"\xE0\x80\xAF", false},            // overlong, three bytes
        {"\xED\xA0\x80", false},            // a surrogate
        {"\xF4\x90\x80\x80", false},        // above U+10FFFF
        {"\xF8\x88\x80\x80\x80", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
        const std::string editable = EditableNodeText(c.bytes);
        EXPECT_TRUE(IsValidUtf8(editable)) << c.bytes;
        EXPECT_EQ(editable == c.bytes, c.valid) << c.bytes;
        // Left as it was, the text gives the same bytes back.
        EXPECT_EQ(CommittedNodeText(editable, c.bytes), c.bytes) << c.bytes;
    }
}

TEST(NodeTextEditTest, AnEditKeepsTheBytesItDidNotTouch) {
    const struct {
        std::string original, from, to, committed;
    } cases[] = {
        {"caf\xE9.source", ".source", "-2.source", "caf\xE9-2.source"},
        {"\xFF\xFE/x.source", "x", "y\xC3\xA9", "\xFF\xFE/y\xC3\xA9.source"},
        // A character that looks like an escape, in a name that is not UTF-8, stays itself.
        {"\xEF\x9E\x80\xE9.css", ".css", ".js", "\xEF\x9E\x80\xE9.js"},
        // In a valid name, it is just a character.
        {"\xEF\x9E\x80.css", ".css", ".js", "\xEF\x9E\x80.js"},
        {"caf\xC3\xA9.source", "caf", "bar", "bar\xC3\xA9.source"},
    };
    for (const auto& c : cases) {
        const std::string editable = EditableNodeText(c.original);
        EXPECT_EQ(CommittedNodeText(Edited(editable, c.from, c.to), c.original), c.committed)
            << c.original;
    }
    // The escape of "\xE9" is U+F7E9.
    EXPECT_EQ(EditableNodeText("caf\xE9"), std::string("caf\xEF\x9F\xA9"));
}
