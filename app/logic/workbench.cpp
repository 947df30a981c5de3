#include "workbench.h"

#include <charconv>
#include <unordered_map>
#include <vector>

#include "line_list.h"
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
    return LineList::FromText(text).Text();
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

std::vector<TreeRow> TreeRows(const PageTree& tree) {
    // Depths are carried down from the parent, which comes first in tree order, so a deep tree
    // costs no walk up per node.
    std::vector<TreeRow> rows;
    rows.reserve(tree.Count());
    std::unordered_map<NodeId, int> depth;
    for (NodeId node : tree.InTreeOrder()) {
        NodeId parent = tree.Parent(node);
        int level = parent == kNoNode ? 0 : depth[parent] + 1;
        if (tree.HasChildren(node)) depth[node] = level;
        rows.push_back({level, tree.Text(node)});
    }
    return rows;
}

NodeId NodeAtRow(const PageTree& tree, int row) {
    if (row < 0) return kNoNode;
    NodeId node = tree.First();
    for (int i = 0; i < row && node != kNoNode; ++i) node = tree.Next(node);
    return node;
}

std::string NodePath(const PageTree& tree, NodeId node) {
    std::string path;
    for (NodeId n = node; n != kNoNode; n = tree.Parent(n))
        path = n == node ? tree.Text(n) : tree.Text(n) + "/" + path;
    return path;
}

Workbench::Workbench(WorkbenchView& view, Interaction& interaction, StartEnvironment environment)
    : view_(view),
      interaction_(interaction),
      state_(std::make_unique<State>(view, std::move(environment))) {}

Workbench::~Workbench() = default;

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
    return state_->generating;
}

const std::string& Workbench::ConfigDir() const {
    return state_->settings.configDir;
}
const std::string& Workbench::RepoDir() const {
    return state_->settings.repoDir;
}

}  // namespace velko

namespace velko {

const PageTree& Workbench::Tree() const {
    return state_->tree;
}
PageTree& Workbench::Tree() {
    return state_->tree;
}

void Workbench::ShowProjectTree(NodeId node) {
    const PageTree& tree = state_->tree;
    view_.ShowTree(TreeRows(tree));
    if (node == kNoNode || !tree.IsValid(node)) return;
    int row = 0;
    for (NodeId n = tree.First(); n != kNoNode && n != node; n = tree.Next(n)) ++row;
    view_.SelectNode(row);
}

NodeId Workbench::SelectedNodeId() const {
    return NodeAtRow(state_->tree, view_.SelectedNode());
}

const PreferenceValues& Workbench::Preferences() const {
    return state_->preferences;
}
const WorkspaceSettings& Workbench::Settings() const {
    return state_->settings;
}
NameValueList& Workbench::PositionList() {
    return state_->positionList;
}

}  // namespace velko
