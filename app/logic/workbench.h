#pragma once

#include <memory>
#include <string>
#include <vector>

#include "command_parts.h"
#include "interaction.h"
#include "page_tree.h"
#include "program_commands.h"
#include "settings.h"
#include "views.h"

namespace velko {

struct CommandEntry;
struct WorkbenchState;
class EditorCommands;
class GenerateCommand;
class ProjectCommands;
class TreeCommands;

// What enables the window's commands.
struct CommandState {
    bool projectOpen = false;
    bool generating = false;
};

// The workbench's logic behind the main window: construction, the shared routines (Log,
// OpenProject, OpenSelectedPage, saving) and start-up and close. The commands of each area live
// in their own classes (GenerateCommand, ProjectCommands, TreeCommands, ProgramCommands,
// EditorCommands), each given only the parts it uses: the views it talks to, Interaction, the
// log, the open project to read, and this class behind PageSession (and ProjectSwitch).
// Everything shown goes through the views, every question through Interaction.
// The project directory is held here and passed to what needs it; the process's working
// directory follows it, because started programs inherit it.
class Workbench final : public PageSession, public ProjectSwitch {
  public:
    Workbench(
        Views views, Interaction& interaction,
        StartEnvironment environment = ProcessStartEnvironment(CurrentDirectory().value_or(".")));
    ~Workbench() override;
    Workbench(const Workbench&) = delete;
    Workbench& operator=(const Workbench&) = delete;

    // The project directory given on the command line (absolute): start-up opens it instead of
    // the last one and keeps it as the last one. Call before FormCreate.
    void SetStartProject(std::string dir);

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

    // Shared routines; PageSession and ProjectSwitch say what each does.
    void Log(int panel, const std::string& text);  // panel 0 is SetCurrentFile
    void OpenProject() override;
    void OpenSelectedPage() override;
    SaveOutcome miEditSaveClick() override;
    bool SaveAndApply() override;
    bool LeaveCurrentFile() override;
    // Also restores the caret where it was when `name` was left; on failure the editor and the
    // current file stay as they were.
    bool LoadFile(const std::string& name, const std::string& path) override;
    // Empties the editor and names no file: the state after a failed opening.
    void ShowNoFile();

    std::string PageFilePath(const std::string& nodeText) const override;
    std::string SelectedName() const override;
    const std::string& CurrentFile() const override;
    void SetCurrentFile(const std::string& name) override;
    bool Busy() const override;
    bool RefuseWhileGenerating() override;
    CommandState State() const;

    // Workspace state, for the window (the commands are given their parts instead).
    const std::string& ConfigDir() const;  // ends in "/"
    const std::string& RepoDir() const;    // ends in "/"
    // The open project's directory, without a final "/" ("" before start-up).
    const std::string& ProjectDir() const;
    bool EnterProjectDir(const std::string& dir) override;
    // The page tree of the open project: the model the window shows and Generate reads.
    const PageTree& Tree() const;
    // The open project whole (directory, tree, preferences), for snapshots taken without a copy.
    const ProjectData& CurrentProject() const;
    const WorkspaceSettings& Settings() const;
    const PreferenceValues& Preferences() const;
    // Sets a value of velko.config in memory; it is written at close with the rest.
    void SetConfigValue(const std::string& name, const std::string& value);
    // Sets app_internet, the web browser's command line, as a re-read configuration does.
    void SetBrowserCommand(const std::string& commandLine);
    // What a ProgramCommands of its own needs (a test's, with its own starter).
    ProgramCommands::Parts ProgramParts();
    Views& View() { return views_; }
    Interaction& Ask() { return interaction_; }

  private:
    CommandCore Core();
    void SwitchPositionList();
    void RestoreCaret(const std::string& fileName);
    // OpenProject's steps after the tree was loaded; raises VelkoError.
    void OpenProjectFiles(std::vector<CommandEntry>& entries);

    Views views_;
    Interaction& interaction_;
    std::unique_ptr<WorkbenchState> state_;
    std::string startProject_;  // "" : the proj_dir of velko.config
    std::unique_ptr<GenerateCommand> generate_;
    std::unique_ptr<ProjectCommands> project_;
    // Before the tree and editor commands, which start the browser through it.
    std::unique_ptr<ProgramCommands> programs_;
    std::unique_ptr<TreeCommands> tree_;
    std::unique_ptr<EditorCommands> editor_;
};

}  // namespace velko
