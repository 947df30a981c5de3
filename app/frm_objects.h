#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialog_parts.h"
#include "object_picker.h"
#include "program_commands.h"

class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;
class QToolButton;

namespace velko {

// The object picker frmObjects: a kind of object (a line of objects.list, "kind=directory"), the
// files of that kind's directory with a preview of pictures, and the file manager on that
// directory. It is made once and keeps its kinds, directory and preview until the next caller
// refills them. It opens in the middle of the desktop.
class TfrmObjects : public ScreenCenteredDialog {
    Q_OBJECT

  public:
    explicit TfrmObjects(QWidget* parent = nullptr);

    // Fills cbObject with the lines of objects.list (shown as they are), selects line 0 and shows
    // its directory (made when missing). Relative directories are taken from `projectDir`.
    void SetKinds(const std::vector<std::string>& lines, const std::string& projectDir);

    // Shows the picker modally with the kind list focused. The selected file after "&Insert";
    // nothing after "&Abort", Esc, or "&Insert" without a selected file.
    std::optional<ObjectChoice> Choose();

    // The file list's directory: "none" until one is set.
    const std::string& Directory() const { return directory_; }
    // Shows the files of `directory` (taken as it is, not made).
    void SetDirectory(const std::string& directory);
    // The selected file's name without directory, if one is selected.
    std::optional<std::string> SelectedFile() const;
    // Selects a file of the list by name; false when the list does not hold it.
    bool SelectFile(const std::string& fileName);

    // Starts a program with one argument in a working directory, its output discarded, without
    // waiting (Explore and Open): an id for `programEnded`, or -1 when it did not start. By
    // default a child process (StartChildQuietly).
    std::function<int(const std::string& program, const std::string& argument,
                      const std::string& workingDir)>
        startProgram;
    // True once the program of that id has ended (by default ChildEnded, which reaps it).
    std::function<bool(int id)> programEnded;
    // The file manager setting, read at each Explore or Open; empty runs nothing.
    std::function<std::string()> fileManager;
    // What runs for the file manager setting and its argument in the list's directory (the owner
    // puts the desktop opener in for a file manager that is not installed); unset: the setting
    // and the argument as they are.
    std::function<ProgramRun(const std::string& program, const std::string& argument,
                             const std::string& workingDir)>
        chooseFileManager;
    // Called by "&Help" (bnHelpObjects); the owner opens the help page.
    std::function<void()> onHelp;

    // Handlers.
    void cbObjectChange();      // another kind chosen: make its directory when missing, list it
    void flbObjectsChange();    // another file selected: preview it
    void sbRefreshClick();      // re-read the file list
    void btExploreClick();      // the file manager on the list's directory
    void bnOpenClick();         // the file manager on the selected file
    void btStopWaitingClick();  // stop waiting for the file manager; the list is read again

    // True while the picker waits for the file manager of Explore or Open: it shows so, takes
    // no input but "Stop &waiting" (keys and clicks meanwhile are dropped, not kept for later)
    // and reads the list again when the program ends.
    bool Waiting() const { return waitingFor_ >= 0; }

    // Components, for the owner and for tests.
    QToolButton* sbRefresh() const { return sbRefresh_; }
    QComboBox* cbObject() const { return cbObject_; }
    QListWidget* flbObjects() const { return flbObjects_; }
    QLabel* ImagePreview() const { return imagePreview_; }
    QPushButton* btNew() const { return btNew_; }
    QPushButton* btExplore() const { return btExplore_; }
    QPushButton* bnOpen() const { return bnOpen_; }
    QPushButton* bnHelpObjects() const { return bnHelpObjects_; }
    QPushButton* btAbort() const { return btAbort_; }
    QPushButton* btInsertOk() const { return btInsertOk_; }
    QWidget* pnWaiting() const { return pnWaiting_; }
    QLabel* lbWaiting() const { return lbWaiting_; }
    QPushButton* btStopWaiting() const { return btStopWaiting_; }

  public slots:
    void reject() override;  // Esc, Abort and closing; refused while waiting

  private:
    QFrame* BuildButtonPanel();
    void ReadFileList();
    void ShowPreview(const std::string& fileName);
    void RunFileManager(const std::string& argument);
    QWidget* BuildWaitingPanel();
    void SetWaiting(int id);  // -1: no longer waiting
    void PollPrograms();      // the file managers that have ended: the list is read again

    QToolButton* sbRefresh_ = nullptr;
    QComboBox* cbObject_ = nullptr;
    QListWidget* flbObjects_ = nullptr;
    QLabel* imagePreview_ = nullptr;
    QPushButton* btNew_ = nullptr;
    QPushButton* btExplore_ = nullptr;
    QPushButton* bnOpen_ = nullptr;
    QPushButton* bnHelpObjects_ = nullptr;
    QPushButton* btAbort_ = nullptr;
    QPushButton* btInsertOk_ = nullptr;
    QWidget* pnWaiting_ = nullptr;
    QLabel* lbWaiting_ = nullptr;
    QPushButton* btStopWaiting_ = nullptr;
    QTimer* poll_ = nullptr;

    std::vector<int> running_;        // file managers started and not yet ended
    int waitingFor_ = -1;             // the one the picker waits for; -1 none
    std::vector<std::string> kinds_;  // the lines of cbObject, as bytes
    std::string projectDir_;
    std::string directory_ = "none";
};

}  // namespace velko
