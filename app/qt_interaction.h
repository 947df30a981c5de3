#pragma once

#include "interaction.h"

class QWidget;

namespace velko {

class TfrmHelp;

// Interaction through the real dialogs: QMessageBox and QFileDialog, modal to `parent`; the
// help text in a simple read-only text window.
class QtInteraction : public Interaction {
  public:
    explicit QtInteraction(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool AskYesNo(const std::string& caption, const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    std::optional<std::string> ChooseDirectory(const std::string& startDir) override;
    std::optional<std::string> ChooseFile(const std::string& caption, const std::string& startDir,
                                          const std::string& filter) override;
    void ShowAbout(const std::string& text) override;
    // The help window frmHelp shows the text.
    void ShowHelpText(const std::string& caption, const std::string& text) override;
    void SetHelpWindow(TfrmHelp* help) { help_ = help; }

  private:
    QWidget* parent_;
    TfrmHelp* help_ = nullptr;
};

}  // namespace velko
