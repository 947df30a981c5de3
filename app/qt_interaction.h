#pragma once

#include <functional>

#include "interaction.h"

class QWidget;

namespace velko {

class TfrmHelp;
class TfrmInsert;
class TfrmObjects;

// Interaction through the real dialogs: QMessageBox and QFileDialog, modal to `parent`; the
// help text in a simple read-only text window.
class QtInteraction : public Interaction {
  public:
    explicit QtInteraction(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    bool AskYesNo(const std::string& caption, const std::string& text) override;
    bool AskYesNoDefaultYes(const std::string& caption, const std::string& text) override;
    void ShowMessage(const std::string& text) override;
    void ShowError(const std::string& text) override;
    // The directory chooser dlgSelDir: Qt's own file dialog (a desktop's native one has no
    // room for a Help button), directories only, resizable, in the detail view, with "&Help".
    std::optional<std::string> ChooseDirectory(const std::string& startDir) override;
    // What the directory chooser's "&Help" does.
    void SetDirectoryHelp(std::function<void()> help) { directoryHelp_ = std::move(help); }
    std::optional<std::string> ChooseFile(const std::string& caption, const std::string& startDir,
                                          const std::string& filter) override;
    void ShowAbout(const std::string& text) override;
    // The help window frmHelp shows the text.
    void ShowHelpText(const std::string& caption, const std::string& text) override;
    void SetHelpWindow(TfrmHelp* help) { help_ = help; }
    // The chooser frmInsert; without one the insert is aborted.
    std::optional<int> ChooseInsertType() override;
    void SetInsertWindow(TfrmInsert* insert) { insert_ = insert; }
    // QColorDialog.
    std::optional<Rgb> ChooseColor(Rgb initial) override;
    // The picker frmObjects; without one nothing is chosen.
    std::optional<ObjectChoice> ChooseObject(const std::vector<std::string>& kinds,
                                             const std::string& projectDir) override;
    void SetObjectsWindow(TfrmObjects* objects) { objects_ = objects; }
    // QFile::moveToTrash into the home trash (made when missing) or the trash of the file's
    // volume; where there is none the file is removed.
    bool MoveToTrash(const std::string& path) override;

  private:
    QWidget* parent_;
    TfrmHelp* help_ = nullptr;
    TfrmInsert* insert_ = nullptr;
    TfrmObjects* objects_ = nullptr;
    std::function<void()> directoryHelp_;
};

}  // namespace velko
