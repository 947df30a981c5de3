// Opening pages from the tree, saving the editor, and the tree's selection and open handlers.

#include "default_contents.h"
#include "file_io.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

bool Workbench::miEditSaveClick() {
    State& s = *state_;
    if (!view_.EditorModified()) return true;
    const std::string file = CurrentFile();
    // With no file open there is nothing to save to.
    if (file == ActivityLog::kNoFile) return true;
    if (RefuseWhileGenerating()) return false;
    const std::string path = PageFilePath(file);
    try {
        WriteFileAtomic(path, FromEditorText(view_.EditorText()));
    } catch (const VelkoError& error) {
        interaction_.ShowError(std::string(error.what()) +
                               "\nThe text stays in the editor, still marked as changed.");
        return false;
    }
    Log(1, "E: " + file + " saved");
    view_.SetEditorModified(false);

    if (path == s.settings.ConfigFilePath()) {
        // Read the edited configuration back, so that closing writes the user's edits and not
        // the list read at start-up.
        try {
            s.settings.configList.LoadFromFile(path);
        } catch (const VelkoError& error) {
            interaction_.ShowError(error.what());
        }
    }
    if (file == "preferences.list") OpenProject();
    return true;
}

void Workbench::OpenSelectedPage() {
    State& s = *state_;
    const std::string name = SelectedName();
    const std::string current = CurrentFile();
    if (name == current) return;
    if (RefuseWhileGenerating()) return;
    StoreCaret(current);
    if (!miEditSaveClick()) return;

    const std::string path = PageFilePath(name);
    if (FileExists(path)) {
        Log(1, "open " + name);
        if (!LoadIntoEditor(path)) return;
        RestoreCaret(name);
    } else {
        Log(1, "create file " + name);
        DefaultContent content;
        try {
            content = DefaultContentFor(
                name, {s.settings.repoDir, s.settings.configDir, s.preferences.templateName,
                       s.preferences.stylesheetName, s.preferences.outputDir});
        } catch (const VelkoError& error) {
            // The editor keeps the previous file and its text.
            interaction_.ShowError(error.what());
            return;
        }
        view_.SetEditorText(ToEditorText(content.text));
        view_.SetEditorModified(content.matched);
    }
    Log(0, name);
}

void Workbench::tvProjectChange() {
    const State& s = *state_;
    Log(1, "P: Project change: " + NodePath(s.tree, NodeAtRow(s.tree, view_.SelectedNode())));
    if (!state_->generating) miEditSaveClick();
}

void Workbench::tvProjectDblClick() {
    OpenSelectedPage();
    view_.FocusEditor();
}

void Workbench::tvProjectKeyPress(int key) {
    if (key == 13) {
        OpenSelectedPage();
        view_.FocusEditor();
    } else if (key == ' ') {
        OpenSelectedPage();
    }
}

}  // namespace velko
