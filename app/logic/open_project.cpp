// Opening the project in the working directory: Command menu, tree, completion list,
// preferences and the first page.

#include "file_io.h"
#include "line_list.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

namespace {

std::vector<CommandMenuItem> MenuItems(const std::vector<CommandEntry>& entries) {
    std::vector<CommandMenuItem> items;
    items.reserve(entries.size());
    for (const CommandEntry& entry : entries)
        items.push_back(
            {entry.caption, entry.number, ShiftFunctionKey(entry.keyCode), entry.commandLine});
    return items;
}

}  // namespace

std::string Workbench::PageFilePath(const std::string& nodeText) const {
    return velko::PageFilePath(nodeText, state_->settings.repoDir);
}

std::string Workbench::SelectedName() const {
    NodeId node = NodeAtRow(state_->tree, view_.SelectedNode());
    return node == kNoNode ? std::string(ActivityLog::kNoFile) : state_->tree.Text(node);
}

void Workbench::OpenProject() {
    State& s = *state_;
    Log(1, "  Open project …");
    std::vector<CommandEntry> entries;
    // The menu shows what was read, also when a step below stops with an error.
    struct MenuUpdate {
        WorkbenchView& view;
        std::vector<CommandEntry>& entries;
        ~MenuUpdate() { view.SetCommandMenu(MenuItems(entries)); }
    } menuUpdate{view_, entries};

    try {
        if (AppendRepositoryCommands(s.settings.repoDir, entries))
            Log(1, "    menu with commands.repo added");

        if (!FileExists("project.velko")) {
            s.tree.Clear();
            view_.ShowTree({});
            view_.SetEditorText("No project!");
            Log(0, std::string(ActivityLog::kNoFile));
            Log(1, "    no project");
            view_.SetCaption("Velko - no project ");
            Log(1, "  … done");
            return;
        }

        SwitchPositionList();
        std::optional<TreeParseError> parseError = LoadProjectTree("", s.tree);
        view_.ShowTree(TreeRows(s.tree));
        if (parseError) {
            interaction_.ShowError(parseError->Message());
            return;
        }
        if (!s.tree.Empty()) view_.SelectNode(0);
        Log(0, SelectedName());

        const std::string dir = WorkingDirectory();
        Log(1, "    " + dir + " opened");
        view_.SetCaption("Velko - Project: " + dir);

        if (FileExists("autocomplete.list")) {
            LineList completion;
            completion.LoadFromFile("autocomplete.list");
            view_.SetCompletionList(completion);
            Log(1, "    autocomplete.list imported");
        }

        LoadedPreferences loaded = LoadPreferences("", s.preferences);
        s.preferences = loaded.values;
        s.log.SetDebugFlag(s.preferences.writeDebugFile);
        view_.SetEditorOptions(s.preferences.edOptSpecChar, s.preferences.edOptTabToSpc,
                               s.preferences.edOptTrimSpc);
        if (s.preferences.appMax) view_.Maximize();
        int added = AppendCommandEntries(loaded.list, entries);
        for (int i = 0; i < added; ++i) Log(1, "    menu added");
        Log(1, "    preferences in preferences.list set");

        const std::string name = SelectedName();
        const std::string path = PageFilePath(name);
        if (!s.tree.Empty() && FileExists(path)) {
            // Opening a project leaves the modified flag as it was.
            view_.SetEditorText(ToEditorText(ReadFile(path)));
            Log(1, "    " + name + " loaded to editor");
        } else {
            view_.SetEditorText("");
        }
        Log(1, "  … done");
    } catch (const VelkoError& error) {
        interaction_.ShowError(error.what());
    }
}

}  // namespace velko
