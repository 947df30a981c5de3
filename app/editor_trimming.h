#pragma once

#include <QByteArray>

class QsciScintilla;

namespace velko {

// Trailing spaces and tabs of changed lines (the lines carrying a marker of `lineMarks`) go:
// the trimmed copy is what a save writes, and trimming the buffer itself follows the save.

// The editor's text with the trailing blanks of the marked lines removed; every other byte, and
// the line ends ("\r\n" included), as they are.
QByteArray TrimmedText(const QsciScintilla& editor, unsigned lineMarks);

// Removes the trailing blanks of the marked lines from the editor, as one undo step (none when
// nothing is removed).
void TrimMarkedLines(QsciScintilla& editor, unsigned lineMarks);

}  // namespace velko
