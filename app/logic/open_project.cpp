// Opening the project in the project directory: Command menu, tree, completion list,
// preferences and the first page.

#include "command_entries.h"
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

void Workbench::OpenProject() {
    WorkbenchState& s = *state_;
    const std::string& dir = s.project.dir;
    Log(1, "  Open project …");
    std::vector<CommandEntry> entries;
    // The menu shows what was read, also when a step below stops with an error.
    struct MenuUpdate {
        WindowView& window;
        std::vector<CommandEntry>& entries;
        ~MenuUpdate() { window.SetCommandMenu(MenuItems(entries)); }
    } menuUpdate{views_.window, entries};

    try {
        if (AppendRepositoryCommands(s.settings.repoDir, entries))
            Log(1, "    menu with commands.repo added");

        if (!FileExists(ProjectPath(dir, "project.velko"))) {
            s.treeEditor.Clear();
            s.project.open = false;
            views_.editor.SetText("No project!");
            SetCurrentFile(std::string(ActivityLog::kNoFile));
            Log(1, "    no project");
            views_.window.SetCaption("Velko - no project ");
            views_.window.CommandStateChanged();
            Log(1, "  … done");
            return;
        }

        SwitchPositionList();
        // The tree is replaced as a whole: the view shows it expanded, nothing selected.
        std::optional<TreeParseError> parseError;
        try {
            parseError = s.treeEditor.Load(dir);
        } catch (const VelkoError&) {
            s.treeEditor.Clear();  // no nodes of the previous project under this directory
            throw;
        }
        s.project.open = true;
        views_.window.CommandStateChanged();
        if (parseError) {
            // The nodes read so far stay in the tree; no page of the project is in the editor,
            // and nothing of a previous project may be saved into this one.
            ShowNoFile();
            views_.window.SetCaption("Velko - Project: " + dir);
            interaction_.ShowError(parseError->Message());
            return;
        }
        OpenProjectFiles(entries);
    } catch (const VelkoError& error) {
        // The editor must not keep a previous file under the new project's first name.
        ShowNoFile();
        interaction_.ShowError(error.what());
    }
}

void Workbench::OpenProjectFiles(std::vector<CommandEntry>& entries) {
    WorkbenchState& s = *state_;
    const std::string& dir = s.project.dir;
    if (!s.project.tree.Empty()) views_.tree.SelectNode(s.project.tree.First());
    SetCurrentFile(SelectedName());

    Log(1, "    " + dir + " opened");
    views_.window.SetCaption("Velko - Project: " + dir);

    const std::string completionFile = ProjectPath(dir, "autocomplete.list");
    if (FileExists(completionFile)) {
        LineList completion;
        completion.LoadFromFile(completionFile);
        views_.editor.SetCompletionList(completion);
        Log(1, "    autocomplete.list imported");
    }

    LoadedPreferences loaded = LoadPreferences(dir, s.project.preferences);
    s.project.preferences = loaded.values;
    // The debug copy of the log moves to a project only once it has opened: a project that
    // fails to open gets nothing written into it.
    s.log.SetDebugDirectory(dir);
    s.log.SetDebugFlag(s.project.preferences.writeDebugFile);
    views_.editor.SetOptions(s.project.preferences.edOptSpecChar,
                             s.project.preferences.edOptTabToSpc,
                             s.project.preferences.edOptTrimSpc);
    if (s.project.preferences.appMax) views_.window.Maximize();
    const int added = AppendCommandEntries(loaded.list, entries);
    for (int i = 0; i < added; ++i) Log(1, "    menu added");
    Log(1, "    preferences in preferences.list set");

    const std::string name = SelectedName();
    const std::string path = PageFilePath(name);
    if (!s.project.tree.Empty() && FileExists(path)) {
        // Opening a project leaves the modified flag as it was.
        views_.editor.SetText(ToEditorText(ReadFile(path)));
        Log(1, "    " + name + " loaded to editor");
    } else {
        views_.editor.SetText("");
    }
    Log(1, "  … done");
}

}  // namespace velko
