#pragma once

#include <functional>

#include "dialog_parts.h"

class QPlainTextEdit;
class QPushButton;

namespace velko {

// The help window frmHelp: a text shown to be read (the editor's commands and shortcuts). It is
// made once and keeps its last caption and text. It opens in the middle of the screen.
class TfrmHelp : public ScreenCenteredDialog {
    Q_OBJECT

  public:
    explicit TfrmHelp(QWidget* parent = nullptr);

    // Sets the caption and the text and shows the window modally until "&Close" or Esc.
    void ShowText(const QString& caption, const QString& text);

    // Called by "&Webpage" (bnWebpage); the owner opens the help page of the editor keys.
    std::function<void()> onWebpage;

    // Components, for the owner and for tests.
    QPlainTextEdit* Memo1() const { return memo1_; }
    QPushButton* bnWebpage() const { return bnWebpage_; }
    QPushButton* bnClose() const { return bnClose_; }

  private:
    QPlainTextEdit* memo1_ = nullptr;
    QPushButton* bnWebpage_ = nullptr;
    QPushButton* bnClose_ = nullptr;
};

}  // namespace velko
