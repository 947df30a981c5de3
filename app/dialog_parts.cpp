/*
 * Creates dialog buttons and centres a dialog at its first showing.
 */
#include "dialog_parts.h"

#include <QPushButton>
#include <QScreen>

namespace velko {

QPushButton* MakeDialogButton(QWidget* parent, const char* name, const QString& caption) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(75, 25);
    button->setAutoDefault(false);
    return button;
}

void ScreenCenteredDialog::showEvent(QShowEvent* event) {
    if (!placed_) {
        placed_ = true;
        // Subtracting the dialog's own centre turns the screen's centre into the top-left corner
        // that move() takes.
        if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

}  // namespace velko
