// Changing to another project directory, creating a new project there when it holds none, and
// editing the configuration.

#include "project_commands.h"

#include "default_contents.h"
#include "editor_texts.h"
#include "file_io.h"
#include "settings.h"
#include "site_facts.h"
#include "velko_error.h"

namespace velko {

void ProjectCommands::miProjChangeClick() {
    if (in_.pages.RefuseWhileGenerating()) return;
    in_.log.Log(1, "P: change dir …");
    const std::string previousDir = in_.project.dir;
    std::optional<std::string> chosen = in_.ask.ChooseDirectory(previousDir);

    // Whatever follows replaces the editor text: a modified editor is saved into the project it
    // belongs to first, before the project directory changes. When that fails nothing changes.
    if (!in_.pages.LeaveCurrentFile()) {
        in_.log.Log(1, "P: … not changed");
        return;
    }

    bool cms = false;  // a new CMS project was created
    if (chosen) {
        if (!in_.projectSwitch.EnterProjectDir(*chosen)) {
            in_.log.Log(1, "P: … not changed");
            return;
        }
        if (!FileExists(ProjectPath(in_.project.dir, "project.velko"))) {
            in_.log.Log(1, "P:   create …");
            cms = in_.ask.AskYesNoDefaultYes(
                "Create new project", "Do you wish to create a CMS-project (not a simple)?");
            in_.log.Log(1, cms ? "P:   … cms project" : "P:   … simple project");
            EditorView& editor = in_.editor;
            in_.pages.SetCurrentFile("project.velko");
            editor.SetText(ToEditorText(std::string(cms ? kCmsProjectText : kSimpleProjectText)));
            editor.SetModified(true);
            if (!in_.pages.miEditSaveClick().ok) {
                // project.velko cannot be written there: back to the previous project; the
                // editor held only the new project's file text.
                editor.SetModified(false);
                if (!in_.projectSwitch.EnterProjectDir(previousDir)) {
                    // The previous directory vanished meanwhile; OpenProject shows "no project".
                }
                in_.projectSwitch.OpenProject();
                in_.log.Log(1, "P: … not changed");
                return;
            }
        }
        try {
            StoreProjectDir(in_.settings, in_.project.dir);
        } catch (const VelkoError& error) {
            in_.ask.ShowError(error.what());
        }
    }
    in_.projectSwitch.OpenProject();
    if (cms && in_.project.open) {
        try {
            WriteDefaultIcon(OutputDirPath(in_.project.dir, in_.project.preferences));
        } catch (const VelkoError& error) {
            in_.ask.ShowError(error.what());
        }
    }
    in_.log.Log(1, "P: … done");
}

void ProjectCommands::miEditConfigClick() {
    const std::string path = in_.settings.ConfigFilePath();
    if (in_.pages.CurrentFile() == path) return;
    if (in_.pages.RefuseWhileGenerating()) return;
    if (!in_.pages.LeaveCurrentFile()) return;
    in_.editor.FocusEditor();
    in_.log.Log(1, "open " + path);
    in_.pages.LoadFile(path, path);
}

}  // namespace velko
