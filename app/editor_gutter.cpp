/*
 * Sets up the editor's five margins, then keeps the change marks and the width of the line numbers
 * up to date. An edited line gets marker 11, MarkSaved turns that into marker 12, and a further
 * edit turns it back, so these methods leave a line with one of the two. The markers in the editor
 * are themselves the record of changed lines, and LinesWith reads them back.
 */
#include "editor_gutter.h"

#include <Qsci/qsciscintilla.h>

#include <QColor>
#include <algorithm>

namespace velko {
namespace {

constexpr int kBookmarkMargin = 0;
constexpr int kLineNumberMargin = 1;
constexpr int kChangeMargin = 2;
constexpr int kSeparatorMargin = 3;
constexpr int kFoldMargin = 4;

const QColor kChangedColour(252, 233, 0);
const QColor kSavedColour(0, 160, 0);

}  // namespace

EditorGutter::EditorGutter(QsciScintilla& editor) : editor_(editor) {
    QsciScintilla& e = editor_;
    // The bookmarks 0 to 9 use the markers of the same number (EditorBookmarks defines them).
    e.setMarginType(kBookmarkMargin, QsciScintilla::SymbolMargin);
    e.setMarginWidth(kBookmarkMargin, 24);
    // The mask is 1023, bits 0 to 9, so this margin draws the bookmarks and no change marks.
    e.setMarginMarkerMask(kBookmarkMargin, (1 << 10) - 1);
    e.setMarginSensitivity(kBookmarkMargin, true);

    e.setMarginType(kLineNumberMargin, QsciScintilla::NumberMargin);
    e.setMarginLineNumbers(kLineNumberMargin, true);
    e.setMarginMarkerMask(kLineNumberMargin, 0);

    e.setMarginType(kChangeMargin, QsciScintilla::SymbolMarginColor);
    e.setMarginWidth(kChangeMargin, 4);
    e.setMarginBackgroundColor(kChangeMargin, QColor(Qt::white));
    // Scintilla colours the background of the whole line for a marker that no margin shows, so the
    // change marks need a margin with their bits.
    e.setMarginMarkerMask(kChangeMargin, static_cast<int>(kChangeMarks));
    for (const auto& [marker, colour] :
         {std::pair{kChangedMarker, kChangedColour}, {kSavedMarker, kSavedColour}}) {
        e.markerDefine(QsciScintilla::FullRectangle, marker);
        e.setMarkerBackgroundColor(colour, marker);
        e.setMarkerForegroundColor(colour, marker);
    }

    e.setMarginType(kSeparatorMargin, QsciScintilla::SymbolMarginColor);
    e.setMarginWidth(kSeparatorMargin, 2);
    e.setMarginBackgroundColor(kSeparatorMargin, QColor(Qt::gray));
    e.setMarginMarkerMask(kSeparatorMargin, 0);

    e.setFolding(QsciScintilla::BoxedTreeFoldStyle, kFoldMargin);
    e.setFoldMarginColors(QColor(Qt::white), QColor(Qt::white));
    e.SendScintilla(QsciScintilla::SCI_SETFOLDFLAGS, 16);  // a grey line below a folded block
    for (int marker = 25; marker <= 31; ++marker) {        // the fold markers
        e.setMarkerForegroundColor(QColor(Qt::white), marker);
        e.setMarkerBackgroundColor(QColor(Qt::gray), marker);
    }
}

void EditorGutter::MarkChanged(int fromLine, int toLine) {
    for (int line = fromLine; line <= toLine; ++line) {
        // Scintilla stores a marker again each time it is added, and a delete removes one copy,
        // hence the test before adding.
        const unsigned markers = editor_.markersAtLine(line);
        if (markers & (1u << kSavedMarker)) editor_.markerDelete(line, kSavedMarker);
        if (!(markers & (1u << kChangedMarker))) editor_.markerAdd(line, kChangedMarker);
    }
}

void EditorGutter::MarkSaved() {
    // LinesWith returns a finished list, so changing markers inside the loop does not disturb the
    // search.
    for (int line : LinesWith(kChangedMarker)) {
        editor_.markerDelete(line, kChangedMarker);
        editor_.markerAdd(line, kSavedMarker);
    }
}

QList<int> EditorGutter::LinesWith(int marker) const {
    QList<int> result;
    // The search includes its start line, so it must go on at line + 1; it ends when -1 comes
    // back.
    for (int line = editor_.markerFindNext(0, 1u << marker); line >= 0;
         line = editor_.markerFindNext(line + 1, 1u << marker)) {
        result.append(line);
    }
    return result;
}

void EditorGutter::FitLineNumbers(bool zoomed) {
    // A zoom changes the width of the digits but not their number. 0 never equals a count of at
    // least 2, so the margin is measured again.
    if (zoomed) lineNumberDigits_ = 0;
    // 50 lines need 2 digits, 1000 lines need 4.
    const int digits =
        std::max(2, static_cast<int>(QString::number(std::max(1, editor_.lines())).size()));
    if (digits == lineNumberDigits_) return;
    lineNumberDigits_ = digits;
    const QByteArray sample(digits, '0');
    const int width = static_cast<int>(editor_.SendScintilla(
        QsciScintilla::SCI_TEXTWIDTH, QsciScintilla::STYLE_LINENUMBER, sample.constData()));
    editor_.setMarginWidth(kLineNumberMargin, width + 4);
}

}  // namespace velko
