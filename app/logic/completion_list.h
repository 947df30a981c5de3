#pragma once

// The completion list (Shift+Space in the editor), read from a project's autocomplete.list.
// Tokens and texts are the file's bytes: a text that is not valid UTF-8 goes into the editor
// as it stands in the file.

#include <cstddef>
#include <string>
#include <vector>

namespace velko {

// One entry: Shift+Space replaces `token` before the caret by `text`, leaving the caret where
// the first "|" of the text was.
struct CompletionEntry {
    std::string token;
    std::string text;

    bool operator==(const CompletionEntry&) const = default;
};

// Parses the autocomplete.list format: a token line, then one or more lines starting with "="
// that hold the replacement text (joined by line breaks). Lines before the first token and
// tokens without text are skipped.
std::vector<CompletionEntry> ParseCompletionList(const std::vector<std::string>& lines);

// What an entry puts in place of its token: the text with its first "|" taken out, and the
// caret's byte offset into it (there, or behind the text when it has none).
struct CompletionInsertion {
    std::string bytes;
    std::size_t caret = 0;

    bool operator==(const CompletionInsertion&) const = default;
};
CompletionInsertion InsertionOf(const CompletionEntry& entry);

}  // namespace velko
