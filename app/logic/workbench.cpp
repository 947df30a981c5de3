/*
 * Builds the workbench and its command classes, and answers their questions about the shared
 * state. The constructor makes the state first, then hands each command class the views, settings
 * and core it works with. Those classes reach back through the CommandCore, which carries this
 * object, to log, change the current file or ask whether Generate runs. The current file's name
 * and status panel 0 are set together in SetCurrentFile, and Log sends panel 0 there.
 */
#include "workbench.h"

#include <charconv>

#include "editor_commands.h"
#include "generate_command.h"
#include "program_commands.h"
#include "project_commands.h"
#include "tree_commands.h"
#include "workbench_state.h"

namespace velko {

// Falls back to ".", which still works as a relative path when no directory can be had.
std::string WorkingDirectory() {
    return CurrentDirectory().value_or(".");
}

int CaretValue(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "12" gives 12, while "12px", "" and a value too large for
    // int give 0. A minus sign is accepted, so the result can be negative.
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::string ShiftFunctionKey(int keyCode) {
    // Key codes 112 ... 135 are F1 ... F24.
    if (keyCode < 113 || keyCode > 135) return "";
    // 113 - 111 = 2 gives "Shift+F2". Code 112, plain F1, is refused above.
    return "Shift+F" + std::to_string(keyCode - 111);
}

Workbench::Workbench(Views views, Interaction& interaction, StartEnvironment environment)
    : views_(views),
      interaction_(interaction),
      state_(std::make_unique<WorkbenchState>(views.log, views.tree, std::move(environment))) {
    // Core() and ProgramParts() read through state_, so it has to exist before the first command
    // class is made.
    WorkbenchState& s = *state_;
    generate_ = std::make_unique<GenerateCommand>(
        GenerateCommand::Parts{Core(), s.settings, views_.window, views_.progress});
    project_ = std::make_unique<ProjectCommands>(
        ProjectCommands::Parts{Core(), s.settings, views_.editor, *this});
    programs_ = std::make_unique<ProgramCommands>(ProgramParts());
    // Dereferences programs_, as the editor commands do below: both must come after it.
    tree_ = std::make_unique<TreeCommands>(TreeCommands::Parts{
        Core(), s.settings, s.treeEditor, views_.tree, views_.editor, views_.window, *programs_});
    editor_ = std::make_unique<EditorCommands>(
        EditorCommands::Parts{Core(), views_.editor, views_.search, views_.tree, views_.window,
                              views_.progress, *programs_});
}

CommandCore Workbench::Core() {
    return {state_->project, interaction_, state_->log, *this};
}

ProgramCommands::Parts Workbench::ProgramParts() {
    return {Core(), state_->settings, views_.editor};
}

// Defined here because the header only forward-declares most of the types the unique_ptrs own.
// Members go in reverse order, so the commands are destroyed before the state they were given.
Workbench::~Workbench() = default;

GenerateCommand& Workbench::Generate() {
    return *generate_;
}
ProjectCommands& Workbench::Project() {
    return *project_;
}
TreeCommands& Workbench::TreeCmds() {
    return *tree_;
}
ProgramCommands& Workbench::Programs() {
    return *programs_;
}

EditorCommands& Workbench::Editor() {
    return *editor_;
}

void Workbench::Log(int panel, const std::string& text) {
    // Panel 0 shows the current file: it changes only with it.
    if (panel == 0) {
        // No endless loop: SetCurrentFile writes to the log object directly, not through this
        // method.
        SetCurrentFile(text);
    } else {
        state_->log.Log(panel, text);
    }
}

void Workbench::cbLogEnableChange(bool checked) {
    if (state_->log.Enabled() != checked) state_->log.SetEnabled(checked);
}

void Workbench::pmiLogClearClick() {
    state_->log.Clear();
}

const std::string& Workbench::CurrentFile() const {
    return state_->currentFile;
}

void Workbench::SetCurrentFile(const std::string& name) {
    state_->currentFile = name;
    state_->log.Log(0, name);
}

bool Workbench::Busy() const {
    // Needs generate_, which the constructor therefore makes before the other commands.
    return generate_->Running();
}

// True means the user has been told and the caller must stop; false lets it go on.
bool Workbench::RefuseWhileGenerating() {
    if (!Busy()) return false;
    interaction_.ShowMessage("Generate is running. Wait until it has finished, then try again.");
    return true;
}

CommandState Workbench::State() const {
    return {state_->project.open, Busy()};
}

const std::string& Workbench::ConfigDir() const {
    return state_->settings.configDir;
}
const std::string& Workbench::RepoDir() const {
    return state_->settings.repoDir;
}
const std::string& Workbench::ProjectDir() const {
    return state_->project.dir;
}
const PageTree& Workbench::Tree() const {
    return state_->project.tree;
}
const ProjectData& Workbench::CurrentProject() const {
    return state_->project;
}
const WorkspaceSettings& Workbench::Settings() const {
    return state_->settings;
}
const PreferenceValues& Workbench::Preferences() const {
    return state_->project.preferences;
}
void Workbench::SetConfigValue(const std::string& name, const std::string& value) {
    state_->settings.configList.SetValue(name, value);
}
void Workbench::SetBrowserCommand(const std::string& commandLine) {
    state_->settings.programs.internet = commandLine;
}

std::string Workbench::PageFilePath(const std::string& nodeText) const {
    // currentFile is a full path while the configuration is edited: an absolute name stays.
    return velko::PageFilePath(nodeText, state_->settings.repoDir, state_->project.dir);
}

std::string Workbench::SelectedName() const {
    const NodeId node = views_.tree.SelectedNode();
    // The view's selection is checked against the tree before its text is read; without a valid
    // node the name is kNoFile, the same value currentFile starts with.
    if (node == kNoNode || !state_->project.tree.IsValid(node))
        return std::string(ActivityLog::kNoFile);
    return state_->project.tree.Text(node);
}

}  // namespace velko
