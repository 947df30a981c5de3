#include "workbench.h"

#include <charconv>

#include "editor_commands.h"
#include "generate_command.h"
#include "line_list.h"
#include "program_commands.h"
#include "project_commands.h"
#include "tree_commands.h"
#include "workbench_state.h"

namespace velko {

std::string WorkingDirectory() {
    return CurrentDirectory().value_or(".");
}

std::string ToEditorText(const std::string& bytes) {
    LineList lines = LineList::FromText(bytes);
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

std::string FromEditorText(const std::string& text) {
    // The editor's lines are the pieces between its line breaks, so a text ending in a break has
    // an empty last line, which is written like every other. (Only an empty editor has no line:
    // it gives an empty file.)
    LineList lines = LineList::FromText(text);
    if (text.ends_with('\n') || text.ends_with('\r')) lines.push_back("");
    return lines.Text();
}

int CaretValue(const std::string& text) {
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

std::string ShiftFunctionKey(int keyCode) {
    // Key codes 112 ... 135 are F1 ... F24.
    if (keyCode < 113 || keyCode > 135) return "";
    return "Shift+F" + std::to_string(keyCode - 111);
}

std::string NodePath(const PageTree& tree, NodeId node) {
    std::string path;
    for (NodeId n = node; n != kNoNode; n = tree.Parent(n))
        path = n == node ? tree.Text(n) : tree.Text(n) + "/" + path;
    return path;
}

Workbench::Workbench(Views views, Interaction& interaction, StartEnvironment environment)
    : views_(views),
      interaction_(interaction),
      state_(std::make_unique<WorkbenchState>(views.log, views.tree, std::move(environment))),
      generate_(std::make_unique<GenerateCommand>(*this)),
      project_(std::make_unique<ProjectCommands>(*this)),
      tree_(std::make_unique<TreeCommands>(*this)),
      programs_(std::make_unique<ProgramCommands>(*this)),
      editor_(std::make_unique<EditorCommands>(*this)) {}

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
    state_->log.Log(panel, text);
}

void Workbench::cbLogEnableChange(bool checked) {
    if (state_->log.Enabled() != checked) state_->log.SetEnabled(checked);
}

void Workbench::pmiLogClearClick() {
    state_->log.Clear();
}

std::string Workbench::CurrentFile() const {
    return state_->log.CurrentFile();
}

bool Workbench::Busy() const {
    return generate_->Running();
}

bool Workbench::RefuseWhileGenerating() {
    if (!Busy()) return false;
    interaction_.ShowMessage("Generate is running. Wait until it has finished, then try again.");
    return true;
}

CommandState Workbench::State() const {
    return {state_->projectOpen, Busy()};
}

const std::string& Workbench::ConfigDir() const {
    return state_->settings.configDir;
}
const std::string& Workbench::RepoDir() const {
    return state_->settings.repoDir;
}
const std::string& Workbench::ProjectDir() const {
    return state_->projectDir;
}
const PageTree& Workbench::Tree() const {
    return state_->tree;
}
WorkbenchState& Workbench::StateData() {
    return *state_;
}

std::string Workbench::PageFilePath(const std::string& nodeText) const {
    // currentFile is a full path while the configuration is edited: an absolute name stays.
    return velko::PageFilePath(nodeText, state_->settings.repoDir, state_->projectDir);
}

std::string Workbench::SelectedName() const {
    const NodeId node = views_.tree.SelectedNode();
    if (node == kNoNode || !state_->tree.IsValid(node)) return std::string(ActivityLog::kNoFile);
    return state_->tree.Text(node);
}

}  // namespace velko
