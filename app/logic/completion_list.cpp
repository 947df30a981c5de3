#include "completion_list.h"

namespace velko {

std::vector<CompletionEntry> ParseCompletionList(const std::vector<std::string>& lines) {
    std::vector<CompletionEntry> entries;
    bool haveText = false;  // the last entry has a text line (or nothing is pending)
    for (const std::string& line : lines) {
        if (line.starts_with('=')) {
            if (entries.empty()) continue;
            if (haveText) entries.back().text += '\n';
            entries.back().text.append(line, 1);
            haveText = true;
        } else {
            if (!entries.empty() && !haveText) entries.pop_back();
            if (line.empty()) {
                haveText = true;
                continue;
            }
            entries.push_back({line, {}});
            haveText = false;
        }
    }
    if (!entries.empty() && !haveText) entries.pop_back();
    return entries;
}

CompletionInsertion InsertionOf(const CompletionEntry& entry) {
    // "|" is one byte in UTF-8 and never part of a longer sequence, so the byte search finds
    // the character also next to bytes that are not UTF-8.
    CompletionInsertion insertion{entry.text, entry.text.size()};
    const std::size_t bar = insertion.bytes.find('|');
    if (bar != std::string::npos) {
        insertion.bytes.erase(bar, 1);
        insertion.caret = bar;
    }
    return insertion;
}

}  // namespace velko
