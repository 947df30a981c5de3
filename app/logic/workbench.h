#pragma once

#include <memory>
#include <string>
#include <vector>

#include "interaction.h"
#include "page_tree.h"
#include "settings.h"
#include "views.h"

namespace velko {

struct CommandEntry;
struct WorkbenchState;
class EditorCommands;
class GenerateCommand;
class ProgramCommands;
class ProjectCommands;
class TreeCommands;

// What a save did: `ok` is false when the file could not be written (the editor keeps it,
// still modified); `preferencesSaved` tells the caller to re-open the project, so the saved
// preferences take effect.
struct SaveOutcome {
    bool ok = true;
    bool preferencesSaved = false;
};

// What enables the window's commands.
struct CommandState {
    bool projectOpen = false;
    bool generating = false;
};

// The workbench's logic behind the main window: construction, the shared routines (Log,
// OpenProject, OpenSelectedPage, saving) and start-up and close. The commands of each area live
// in their own classes (GenerateCommand, ProjectCommands, TreeCommands, ProgramCommands,
// EditorCommands), built
// over this one. Everything shown goes through the views, every question through Interaction.
// The project directory is held here and passed to what needs it; the process's working
// directory follows it, because started programs inherit it.
class Workbench {
  public:
    Workbench(
        Views views, Interaction& interaction,
        StartEnvironment environment = ProcessStartEnvironment(CurrentDirectory().value_or(".")));
    ~Workbench();
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // Window events.
    void FormCreate();  // start-up; call once the window exists
    bool FormClose();   // closing; false when the window must stay open

    // The commands, by area.
    GenerateCommand& Generate();
    ProjectCommands& Project();
    TreeCommands& TreeCmds();
    ProgramCommands& Programs();
    EditorCommands& Editor();

    // Editor, "&Save", Ctrl+S: saves, then re-opens the project when preferences.list was saved.
    void miEditSaveMenuClick();

    // Log pane events: the window calls these instead of changing meLog itself, so that the
    // debug copy of the log follows the pane.
    void cbLogEnableChange(bool checked);  // "enable &log" ticked or unticked
    void pmiLogClearClick();               // pmLog, "&Clear"

    // Shared routines.
    void Log(int panel, const std::string& text);
    void OpenProject();
    void OpenSelectedPage();
    // Writes the editor's text to the current file when it is modified. Never re-opens the
    // project itself: see SaveOutcome.
    SaveOutcome miEditSaveClick();
    // Saves, and re-opens the project when the preferences were saved. False when the save
    // failed.
    bool SaveAndApply();
    // Leaves the file in the editor: remembers its caret, then saves it (SaveAndApply). False
    // when the save failed; the editor then keeps the file.
    bool LeaveCurrentFile();
    // Loads `path` into the editor as the file `name` (currentFile), unmodified, with the caret
    // where it was when `name` was left. False, after an error message, when the file cannot be
    // read: the editor and currentFile then keep the previous file.
    bool LoadFile(const std::string& name, const std::string& path);
    // Empties the editor and names no file: the state after a failed opening.
    void ShowNoFile();

    std::string PageFilePath(const std::string& nodeText) const;  // a full path
    std::string SelectedName() const;  // "- no file -" when no node is selected
    std::string CurrentFile() const;   // the text of status panel 0

    // True while Generate runs; commands that change the project or the editor's file are
    // refused meanwhile (they return at once after a message).
    bool Busy() const;
    // True (after telling the user) while Generate runs: the command must not start.
    bool RefuseWhileGenerating();
    CommandState State() const;

    // Workspace state, for the window and the commands.
    const std::string& ConfigDir() const;  // ends in "/"
    const std::string& RepoDir() const;    // ends in "/"
    // The open project's directory, without a final "/" ("" before start-up).
    const std::string& ProjectDir() const;
    // Makes `dir` the project directory and the working directory. False, after an error
    // message, when it cannot be entered.
    bool EnterProjectDir(const std::string& dir);
    // The page tree of the open project: the model the window shows and Generate reads.
    const PageTree& Tree() const;
    WorkbenchState& StateData();
    Views& View() { return views_; }
    Interaction& Ask() { return interaction_; }

  private:
    void SwitchPositionList();
    void RestoreCaret(const std::string& fileName);
    // OpenProject's steps after the tree was loaded; raises VelkoError.
    void OpenProjectFiles(std::vector<CommandEntry>& entries);

    Views views_;
    Interaction& interaction_;
    std::unique_ptr<WorkbenchState> state_;
    std::unique_ptr<GenerateCommand> generate_;
    std::unique_ptr<ProjectCommands> project_;
    std::unique_ptr<TreeCommands> tree_;
    std::unique_ptr<ProgramCommands> programs_;
    std::unique_ptr<EditorCommands> editor_;
};

}  // namespace velko
