// Opening pages from the tree and saving the editor.

#include "default_contents.h"
#include "file_io.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

namespace {

std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

}  // namespace

SaveOutcome Workbench::miEditSaveClick() {
    WorkbenchState& s = *state_;
    EditorView& editor = views_.editor;
    if (!editor.Modified()) return {};
    const std::string file = CurrentFile();
    // With no file open there is nothing to save to.
    if (file == ActivityLog::kNoFile) return {};
    if (RefuseWhileGenerating()) return {false, false};
    const std::string path = PageFilePath(file);
    WriteMode mode = WriteMode::Atomic;
    try {
        mode = WriteFileAtomic(path, FromEditorText(editor.Text()));
    } catch (const VelkoError& error) {
        interaction_.ShowError(std::string(error.what()) +
                               "\nThe text stays in the editor, still marked as changed.");
        return {false, false};
    }
    if (mode == WriteMode::InPlace) {
        // Said once per directory: the file was written over in place, without the safety of
        // a temporary file.
        const std::string dir = DirectoryOf(path);
        if (s.inPlaceDirs.insert(dir).second)
            Log(1, "E: note: " + dir + " does not allow new files; its files are saved in place");
    }
    Log(1, "E: " + file + " saved");
    editor.SetModified(false);

    if (path == s.settings.ConfigFilePath()) {
        // Read the edited configuration back, so that closing writes the user's edits and not
        // the list read at start-up.
        try {
            ReloadConfiguration(s.settings);
        } catch (const VelkoError& error) {
            interaction_.ShowError(error.what());
        }
    }
    return {true, file == "preferences.list"};
}

bool Workbench::SaveAndApply() {
    const SaveOutcome outcome = miEditSaveClick();
    if (outcome.preferencesSaved) OpenProject();
    return outcome.ok;
}

void Workbench::miEditSaveMenuClick() {
    SaveAndApply();
}

bool Workbench::LeaveCurrentFile() {
    const std::string current = CurrentFile();
    if (current != ActivityLog::kNoFile) {
        // Stored 1-based, line and column as the user counts them.
        const EditorView& editor = views_.editor;
        state_->positionList.SetValue(current + ".X", std::to_string(editor.CaretColumn() + 1));
        state_->positionList.SetValue(current + ".Y", std::to_string(editor.CaretLine() + 1));
    }
    return SaveAndApply();
}

void Workbench::RestoreCaret(const std::string& fileName) {
    const int column = CaretValue(state_->positionList.Value(fileName + ".X"));
    const int line = CaretValue(state_->positionList.Value(fileName + ".Y"));
    views_.editor.SetCaret(line > 0 ? line - 1 : 0, column > 0 ? column - 1 : 0);
}

bool Workbench::LoadFile(const std::string& name, const std::string& path) {
    std::string bytes;
    try {
        bytes = ReadFile(path);
    } catch (const VelkoError& error) {
        interaction_.ShowError(error.what());
        return false;
    }
    views_.editor.SetText(ToEditorText(bytes));
    views_.editor.SetModified(false);
    RestoreCaret(name);
    SetCurrentFile(name);
    return true;
}

void Workbench::ShowNoFile() {
    views_.editor.SetText("");
    views_.editor.SetModified(false);
    SetCurrentFile(std::string(ActivityLog::kNoFile));
}

void Workbench::OpenSelectedPage() {
    WorkbenchState& s = *state_;
    const std::string name = SelectedName();
    if (name == ActivityLog::kNoFile) return;  // no node selected: nothing to open
    if (name == CurrentFile()) return;
    if (RefuseWhileGenerating()) return;
    if (!LeaveCurrentFile()) return;

    const std::string path = PageFilePath(name);
    if (FileExists(path)) {
        Log(1, "open " + name);
        LoadFile(name, path);
        return;
    }
    Log(1, "create file " + name);
    DefaultContent content;
    try {
        content = DefaultContentFor(
            name, {s.settings.repoDir, s.settings.configDir, s.project.preferences.templateName,
                   s.project.preferences.stylesheetName, s.project.preferences.outputDir});
    } catch (const VelkoError& error) {
        // The editor keeps the previous file and its text.
        interaction_.ShowError(error.what());
        return;
    }
    views_.editor.SetText(ToEditorText(content.text));
    views_.editor.SetModified(content.matched);
    SetCurrentFile(name);
}

}  // namespace velko
