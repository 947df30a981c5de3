/*
 * Finds the trailing blanks of marked lines by stepping back from each line's end, no further than
 * its start, so a line of nothing but blanks becomes empty. TrimmedText builds a new byte array
 * from the whole text, while TrimMarkedLines deletes from the buffer line by line.
 */
#include "editor_trimming.h"

#include <Qsci/qsciscintilla.h>

#include <string_view>

#include "scintilla_bytes.h"

namespace velko {
namespace {

bool IsSpaceOrTab(char c) {
    return c == ' ' || c == '\t';
}

}  // namespace

QByteArray TrimmedText(const QsciScintilla& editor, unsigned lineMarks) {
    const long total = editor.SendScintilla(QsciScintilla::SCI_GETLENGTH);
    const std::string_view bytes(BytesAt(editor, 0, total), static_cast<std::size_t>(total));
    QByteArray result;
    result.reserve(static_cast<qsizetype>(bytes.size()));
    int line = 0;
    std::size_t start = 0;
    // The <= lets an empty last line through: after a final "\n", start equals the size, nothing
    // is found and the loop ends there.
    while (start <= bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        const bool last = end == std::string_view::npos;
        if (last) end = bytes.size();
        std::size_t contentEnd = end;
        // For a marked "a \r\n", end is 3, contentEnd 2 and keepEnd 1, so "a", "\r" and "\n" are
        // appended and the blank is left out.
        if (contentEnd > start && bytes[contentEnd - 1] == '\r') --contentEnd;
        std::size_t keepEnd = contentEnd;
        if (editor.markersAtLine(line) & lineMarks) {
            while (keepEnd > start && IsSpaceOrTab(bytes[keepEnd - 1])) --keepEnd;
        }
        result.append(bytes.data() + start, static_cast<qsizetype>(keepEnd - start));
        result.append(bytes.data() + contentEnd, static_cast<qsizetype>(end - contentEnd));
        if (last) break;
        result.append('\n');
        start = end + 1;
        ++line;
    }
    return result;
}

void TrimMarkedLines(QsciScintilla& editor, unsigned lineMarks) {
    bool grouped = false;
    for (int line = editor.markerFindNext(0, lineMarks); line >= 0;
         line = editor.markerFindNext(line + 1, lineMarks)) {
        // Positions are asked for afresh on each line, since earlier removals shift the bytes that
        // follow; line numbers stay valid because no line end is removed.
        const long start = editor.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line);
        const long end = editor.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line);
        long keep = end;
        while (keep > start && IsSpaceOrTab(static_cast<char>(
                                   editor.SendScintilla(QsciScintilla::SCI_GETCHARAT, keep - 1))))
            --keep;
        if (keep == end) continue;
        if (!grouped) {
            editor.beginUndoAction();
            grouped = true;
        }
        editor.SendScintilla(QsciScintilla::SCI_SETTARGETSTART, keep);
        editor.SendScintilla(QsciScintilla::SCI_SETTARGETEND, end);
        editor.SendScintilla(QsciScintilla::SCI_REPLACETARGET, static_cast<unsigned long>(0), "");
    }
    if (grouped) editor.endUndoAction();
}

}  // namespace velko
