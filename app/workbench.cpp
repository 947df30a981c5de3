/*
 * Implements Workbench on top of a view and a private State: the exit handler closes the window
 * through the view, Log sets a panel text there, and the directory getters read from State.
 */
#include "workbench.h"

namespace velko {

struct Workbench::State {
    std::string configDir;
    std::string repoDir;
};

Workbench::Workbench(WorkbenchView& view, Interaction& interaction, StartupEnvironment)
    : view_(view), interaction_(interaction), state_(std::make_unique<State>()) {}

// Defined here because unique_ptr needs the complete type State to delete it, and State is
// completed in this source file.
Workbench::~Workbench() = default;

StartupEnvironment StartupEnvironment::FromProcess() { return {}; }

void Workbench::FormCreate() {}
bool Workbench::FormClose() { return true; }
void Workbench::miProjChangeClick() {}
void Workbench::miEditConfigClick() {}
void Workbench::miGenerateClick() {}
void Workbench::miProjExitClick() { view_.CloseWindow(); }
bool Workbench::miEditSaveClick() { return true; }
void Workbench::cbLogEnableChange(bool) {}
void Workbench::pmiLogClearClick() {}
void Workbench::tvProjectChange() {}
void Workbench::tvProjectDblClick() {}
void Workbench::tvProjectKeyPress(int) {}
void Workbench::Log(int panel, const std::string& text) { view_.SetPanelText(panel, text); }
void Workbench::OpenProject() {}
void Workbench::OpenSelectedPage() {}
std::string Workbench::PageFilePath(const std::string& nodeText) const { return nodeText; }
std::string Workbench::SelectedName() const { return "- no file -"; }
// The open file is not kept in State but read back from panel 0, the panel that Log(0, text) sets.
std::string Workbench::CurrentFile() const { return view_.PanelText(0); }
bool Workbench::Busy() const { return false; }
const std::string& Workbench::ConfigDir() const { return state_->configDir; }
const std::string& Workbench::RepoDir() const { return state_->repoDir; }

}  // namespace velko
