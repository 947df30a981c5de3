#pragma once

namespace velko {

class Workbench;

// Changing to another project (creating one where the directory holds none) and editing the
// configuration.
class ProjectCommands {
  public:
    explicit ProjectCommands(Workbench& workbench) : wb_(workbench) {}

    void miProjChangeClick();  // Project, "&Change …", Ctrl+O, button "change project"
    void miEditConfigClick();  // Project, "&Edit config"

  private:
    Workbench& wb_;
};

}  // namespace velko
