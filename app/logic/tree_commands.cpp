// The project tree's selection and open events, and Exit.

#include "tree_commands.h"

#include "workbench.h"
#include "workbench_state.h"

namespace velko {

void TreeCommands::tvProjectChange() {
    const NodeId node = wb_.View().tree.SelectedNode();
    wb_.Log(1, "P: Project change: " + NodePath(wb_.Tree(), wb_.Tree().IsValid(node) ? node : kNoNode));
    if (!wb_.Busy()) wb_.SaveAndApply();
}

void TreeCommands::tvProjectDblClick() {
    wb_.OpenSelectedPage();
    wb_.View().editor.FocusEditor();
}

void TreeCommands::tvProjectKeyPress(int key) {
    if (key == 13) {
        wb_.OpenSelectedPage();
        wb_.View().editor.FocusEditor();
    } else if (key == ' ') {
        wb_.OpenSelectedPage();
    }
}

void TreeCommands::miProjExitClick() {
    wb_.Log(1, "Velko: Exiting");
    wb_.View().window.CloseWindow();
}

}  // namespace velko
