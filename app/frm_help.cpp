/*
 * Lays out a text area that takes all spare height above a right-aligned button row. ShowText
 * fills the window and then blocks in exec() until it is closed. The web page button only calls
 * its hook and leaves the window open, while the close button accepts the dialog.
 */
#include "frm_help.h"

#include <QFont>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "main_window.h"

namespace velko {

TfrmHelp::TfrmHelp(QWidget* parent) : ScreenCenteredDialog(parent) {
    setObjectName(QStringLiteral("frmHelp"));
    setWindowTitle(QStringLiteral("frmHelp"));
    setWindowIcon(ThemeIcon("velko"));
    setSizeGripEnabled(true);

    memo1_ = new QPlainTextEdit(QStringLiteral("Help"), this);
    memo1_->setObjectName(QStringLiteral("Memo1"));
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::TypeWriter);  // a fixed-width face where Courier New is missing
    font.setPixelSize(13);
    memo1_->setFont(font);
    // Not read-only: the user may type into it; nothing typed is kept.
    memo1_->setLineWrapMode(QPlainTextEdit::NoWrap);  // columns line up; scroll bars as needed

    bnWebpage_ = MakeDialogButton(this, "bnWebpage", QStringLiteral("&Webpage"));
    bnClose_ = MakeDialogButton(this, "bnClose", QStringLiteral("&Close"));
    bnClose_->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(13);
    buttons->addStretch();
    buttons->addWidget(bnWebpage_);
    buttons->addWidget(bnClose_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 3);
    column->setSpacing(8);
    column->addWidget(memo1_, 1);
    column->addLayout(buttons);

    connect(bnWebpage_, &QPushButton::clicked, this, [this] {
        // The hook is looked up at each click, so it may be set after construction; calling an
        // empty std::function would throw, hence the test.
        if (onWebpage) onWebpage();
    });
    connect(bnClose_, &QPushButton::clicked, this, &QDialog::accept);

    resize(531, 300);
}

void TfrmHelp::ShowText(const QString& caption, const QString& text) {
    setWindowTitle(caption);
    // Replaces the whole content, including what the user typed during an earlier showing.
    memo1_->setPlainText(text);
    exec();
}

}  // namespace velko
