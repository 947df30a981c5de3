// Changing to another project directory, creating a new project there when it holds none.

#include <unistd.h>

#include <cerrno>

#include "default_contents.h"
#include "file_io.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

void Workbench::miProjChangeClick() {
    State& s = *state_;
    if (RefuseWhileGenerating()) return;
    Log(1, "P: change dir …");
    const std::string previousDir = WorkingDirectory();
    std::optional<std::string> chosen = interaction_.ChooseDirectory(previousDir);

    // Whatever follows replaces the editor text: a modified editor is saved into the project
    // it belongs to first, before the working directory changes. When that fails nothing
    // changes.
    if (CurrentFile() != ActivityLog::kNoFile) StoreCaret(CurrentFile());
    if (!miEditSaveClick()) {
        Log(1, "P: … not changed");
        return;
    }

    if (chosen) {
        if (chdir(chosen->c_str()) != 0) {
            const int error = errno;
            interaction_.ShowError("Cannot open the project directory '" + *chosen + "': " +
                                   SystemReason(error) + ".\nThe previous project stays open.");
            Log(1, "P: … not changed");
            return;
        }
        if (!FileExists("project.velko")) {
            Log(1, "P:   create …");
            const bool cms = interaction_.AskYesNo(
                "Create new project", "Do you wish to create a CMS-project (not a simple)?");
            Log(1, cms ? "P:   … cms project" : "P:   … simple project");
            Log(0, "project.velko");
            view_.SetEditorText(
                ToEditorText(std::string(cms ? kCmsProjectText : kSimpleProjectText)));
            view_.SetEditorModified(true);
            if (!miEditSaveClick()) {
                // project.velko cannot be written there: back to the previous project; the
                // editor held only the new project's file text.
                view_.SetEditorModified(false);
                if (chdir(previousDir.c_str()) != 0) {
                    // The previous directory vanished meanwhile; OpenProject shows "no project".
                }
                OpenProject();
                Log(1, "P: … not changed");
                return;
            }
        }
        try {
            StoreProjectDir(s.settings, WorkingDirectory());
        } catch (const VelkoError& error) {
            interaction_.ShowError(error.what());
        }
    }
    OpenProject();
    Log(1, "P: … done");
}

}  // namespace velko
