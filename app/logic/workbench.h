#pragma once

#include <memory>
#include <string>

#include "interaction.h"
#include "name_value_list.h"
#include "page_tree.h"
#include "preferences.h"
#include "settings.h"
#include "workbench_view.h"

namespace velko {

// The workbench's logic behind the main window: start-up and close, opening projects, the
// activity log, project creation, opening and saving pages, the tree's open handlers and
// Generate. The window forwards its events to the handlers below; everything it shows goes
// through WorkbenchView, every question through Interaction. The project directory is the
// process's working directory.
class Workbench {
  public:
    Workbench(
        WorkbenchView& view, Interaction& interaction,
        StartEnvironment environment = ProcessStartEnvironment(CurrentDirectory().value_or(".")));
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // Window events.
    void FormCreate();  // start-up; call once the window exists
    bool FormClose();   // closing; false when the window must stay open

    // Commands of the window.
    void miProjChangeClick();  // Project, "&Change …", Ctrl+O, button "change project"
    void miEditConfigClick();  // Project, "&Edit config"
    void miGenerateClick();    // Project, "&Generate", F5, button "generate"
    void miProjExitClick();    // Project, "E&xit"
    bool miEditSaveClick();    // Editor, "&Save", Ctrl+S; false when the save failed

    // Log pane events: the window calls these instead of changing meLog itself, so that the
    // debug copy of the log follows the pane.
    void cbLogEnableChange(bool checked);  // "enable &log" ticked or unticked
    void pmiLogClearClick();               // pmLog, "&Clear"

    // Tree events.
    void tvProjectChange();  // selection changed (delivered queued)
    void tvProjectDblClick();
    void tvProjectKeyPress(int key);  // character code: 13 Enter, 32 Space; others ignored

    // Shared routines.
    void Log(int panel, const std::string& text);
    void OpenProject();
    void OpenSelectedPage();
    std::string PageFilePath(const std::string& nodeText) const;
    std::string SelectedName() const;  // "- no file -" when no node is selected
    std::string CurrentFile() const;   // the text of status panel 0

    // True while Generate runs; commands that change the project or the editor's file are
    // refused meanwhile (they return at once after a message).
    bool Busy() const;

    // Workspace state, for the window and the commands of other parts.
    const std::string& ConfigDir() const;  // ends in "/"
    const std::string& RepoDir() const;    // ends in "/"
    // The page tree of the open project: the model the window mirrors and Generate reads.
    // Commands that change it call ShowProjectTree afterwards.
    const PageTree& Tree() const;
    PageTree& Tree();
    // Mirrors the tree into the window again and selects `node` (kNoNode: none).
    void ShowProjectTree(NodeId node);
    // The node of the selected row, kNoNode when none.
    NodeId SelectedNodeId() const;
    // The applied preferences of the open project, the configuration, and the caret positions.
    const PreferenceValues& Preferences() const;
    const WorkspaceSettings& Settings() const;
    NameValueList& PositionList();

  private:
    struct State;
    // True (after telling the user) while Generate runs: the command must not start.
    bool RefuseWhileGenerating();
    // Stores the caret of the file being left under name + ".X" / ".Y" in positionList.
    void StoreCaret(const std::string& fileName);
    void RestoreCaret(const std::string& fileName);
    // Reads the project's position.list when another project directory is opened; the
    // positions of the project left are written to its own position.list first.
    void SwitchPositionList();
    // Loads a file into the editor; false (after an error message) when it cannot be read,
    // the editor then unchanged.
    bool LoadIntoEditor(const std::string& path);

    WorkbenchView& view_;
    Interaction& interaction_;
    std::unique_ptr<State> state_;
};

}  // namespace velko
