#pragma once

namespace velko {

class Workbench;

// The commands of the project tree: its selection and open events, and Exit.
class TreeCommands {
  public:
    explicit TreeCommands(Workbench& workbench) : wb_(workbench) {}

    void tvProjectChange();  // selection changed (delivered queued)
    void tvProjectDblClick();
    void tvProjectKeyPress(int key);  // character code: 13 Enter, 32 Space; others ignored
    void miProjExitClick();           // Project, "E&xit"

  private:
    Workbench& wb_;
};

}  // namespace velko
