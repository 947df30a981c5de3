/*
 * Keeps ten bookmarks as markers 0 to 9 of a QsciScintilla editor. The markers hold the lines and
 * move with the text as it is edited; columns_ holds the caret column that Set stores and Goto
 * reads.
 */
#include "editor_bookmarks.h"

#include <Qsci/qsciscintilla.h>

#include <QImage>
#include <QPainter>
#include <algorithm>

namespace velko {
namespace {

// The gutter mark of bookmark `number`: its digit, white on a blue tag.
QImage BookmarkImage(int number) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 80, 160));
    painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
    QFont font;
    font.setPixelSize(12);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::number(number));
    return image;
}

}  // namespace

EditorBookmarks::EditorBookmarks(QsciScintilla& editor) : editor_(editor) {
    for (int n = 0; n <= 9; ++n) editor_.markerDefine(BookmarkImage(n), n);
}

void EditorBookmarks::Set(int number) {
    if (number < 0 || number > 9) return;
    int line = 0;
    int column = 0;
    editor_.getCursorPosition(&line, &column);
    // Bookmark 3 is bit 3 of the mask, value 8. This has to be read before the marker is deleted.
    const bool here = editor_.markersAtLine(line) & (1u << number);
    // Takes the bookmark off its old line, so it marks one line at most.
    editor_.markerDeleteAll(number);
    if (here) return;  // setting it again on its own line clears it
    editor_.markerAdd(line, number);
    columns_[static_cast<size_t>(number)] = column;
}

bool EditorBookmarks::Has(int number) const {
    return editor_.markerFindNext(0, 1u << number) >= 0;
}

void EditorBookmarks::Goto(int number) {
    if (number < 0 || number > 9) return;
    const int line = editor_.markerFindNext(0, 1u << number);
    if (line < 0) return;
    // The line may have become shorter since Set. Its end position leaves out the line break, so a
    // stored column 30 becomes 12 on a line of 12 ASCII characters.
    const int lineLength =
        static_cast<int>(editor_.SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, line) -
                         editor_.SendScintilla(QsciScintilla::SCI_POSITIONFROMLINE, line));
    editor_.setCursorPosition(line, std::min(columns_[static_cast<size_t>(number)], lineLength));
    // Opens a fold that hides the line.
    editor_.ensureLineVisible(line);
}

}  // namespace velko
