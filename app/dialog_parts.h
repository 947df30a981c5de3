#pragma once

// Pieces the workbench's small dialogs share.

#include <QDialog>

class QPushButton;

namespace velko {

// A dialog button with its object name and caption, at least 75 x 25. It is no auto-default
// button: Enter presses only the dialog's default button.
QPushButton* MakeDialogButton(QWidget* parent, const char* name, const QString& caption);

// A dialog that opens in the middle of its screen the first time it is shown, and afterwards
// where the user left it.
class ScreenCenteredDialog : public QDialog {
  public:
    using QDialog::QDialog;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool placed_ = false;
};

}  // namespace velko
