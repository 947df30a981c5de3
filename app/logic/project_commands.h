#pragma once

#include "command_parts.h"
#include "settings.h"
#include "views.h"

namespace velko {

// Changing to another project (creating one where the directory holds none) and editing the
// configuration.
class ProjectCommands {
  public:
    // What the commands use: the project directory, the configuration (the project directory
    // is stored in it; its file is edited), the editor for a new project's file, and the
    // workbench's routines to save, load and switch.
    struct Parts : CommandCore {
        WorkspaceSettings& settings;
        EditorView& editor;
        ProjectSwitch& projectSwitch;
    };

    explicit ProjectCommands(Parts parts) : in_(parts) {}

    void miProjChangeClick();  // Project, "&Change …", Ctrl+O, button "change project"
    void miEditConfigClick();  // Project, "&Edit config"

  private:
    Parts in_;
};

}  // namespace velko
