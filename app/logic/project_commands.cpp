// Changing to another project directory, creating a new project there when it holds none, and
// editing the configuration.

#include "project_commands.h"

#include "default_contents.h"
#include "file_io.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

void ProjectCommands::miProjChangeClick() {
    WorkbenchState& s = wb_.StateData();
    if (wb_.RefuseWhileGenerating()) return;
    wb_.Log(1, "P: change dir …");
    const std::string previousDir = s.projectDir;
    std::optional<std::string> chosen = wb_.Ask().ChooseDirectory(previousDir);

    // Whatever follows replaces the editor text: a modified editor is saved into the project it
    // belongs to first, before the project directory changes. When that fails nothing changes.
    if (!wb_.LeaveCurrentFile()) {
        wb_.Log(1, "P: … not changed");
        return;
    }

    if (chosen) {
        if (!wb_.EnterProjectDir(*chosen)) {
            wb_.Log(1, "P: … not changed");
            return;
        }
        if (!FileExists(ProjectPath(s.projectDir, "project.velko"))) {
            wb_.Log(1, "P:   create …");
            const bool cms = wb_.Ask().AskYesNo(
                "Create new project", "Do you wish to create a CMS-project (not a simple)?");
            wb_.Log(1, cms ? "P:   … cms project" : "P:   … simple project");
            EditorView& editor = wb_.View().editor;
            wb_.Log(0, "project.velko");
            editor.SetText(ToEditorText(std::string(cms ? kCmsProjectText : kSimpleProjectText)));
            editor.SetModified(true);
            if (!wb_.miEditSaveClick().ok) {
                // project.velko cannot be written there: back to the previous project; the
                // editor held only the new project's file text.
                editor.SetModified(false);
                if (!wb_.EnterProjectDir(previousDir)) {
                    // The previous directory vanished meanwhile; OpenProject shows "no project".
                }
                wb_.OpenProject();
                wb_.Log(1, "P: … not changed");
                return;
            }
        }
        try {
            StoreProjectDir(s.settings, s.projectDir);
        } catch (const VelkoError& error) {
            wb_.Ask().ShowError(error.what());
        }
    }
    wb_.OpenProject();
    wb_.Log(1, "P: … done");
}

void ProjectCommands::miEditConfigClick() {
    const std::string path = wb_.StateData().settings.ConfigFilePath();
    if (wb_.CurrentFile() == path) return;
    if (wb_.RefuseWhileGenerating()) return;
    if (!wb_.LeaveCurrentFile()) return;
    wb_.View().editor.FocusEditor();
    wb_.Log(1, "open " + path);
    wb_.LoadFile(path, path);
}

}  // namespace velko
