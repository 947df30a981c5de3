// Generate started from the window: the generator runs with the window as its observer.

#include <ctime>
#include <exception>

#include "file_io.h"
#include "format_settings.h"
#include "generator.h"
#include "velko_error.h"
#include "workbench.h"
#include "workbench_state.h"

namespace velko {

namespace {

// Shows Generate's progress in the window: log lines, the progress bar, and the event loop
// between nodes so the window stays responsive.
class WindowObserver : public GenerationObserver {
  public:
    WindowObserver(Workbench& workbench, WorkbenchView& view)
        : workbench_(workbench), view_(view) {}
    void Log(const std::string& text) override { workbench_.Log(1, text); }
    void Progress(int position, int maximum) override {
        view_.SetProgressMaximum(maximum);
        view_.SetProgressValue(position);
        view_.RepaintProgress();
    }
    void KeepAlive() override { view_.ProcessEvents(); }

  private:
    Workbench& workbench_;
    WorkbenchView& view_;
};

}  // namespace

void Workbench::miGenerateClick() {
    State& s = *state_;
    if (RefuseWhileGenerating()) return;
    if (!miEditSaveClick()) return;  // the message told why; nothing is generated
    if (!FileExists("project.velko")) {
        interaction_.ShowMessage(
            "No project is open: choose one with Project, Change, then generate.");
        return;
    }

    GenerationInput input;
    input.projectDir = WorkingDirectory();
    input.tree = s.tree;
    input.preferences = s.preferences;
    input.repoDir = s.settings.repoDir;
    input.generationTime = std::time(nullptr);
    input.format = FormatSettings::FromProcessLocale();

    s.generating = true;
    view_.SetProgressTextVisible(true);
    view_.SetRepaintSuspended(true);
    std::string failure;
    WindowObserver observer(*this, view_);
    try {
        GenerateSite(input, observer);
    } catch (const VelkoError& error) {
        failure = error.what();
    } catch (const std::exception& error) {
        failure = std::string("Generate stopped: ") + error.what();
    }
    view_.SetRepaintSuspended(false);
    view_.SetProgressValue(0);
    view_.SetProgressTextVisible(false);
    s.generating = false;
    if (!failure.empty()) interaction_.ShowError(failure);
}

}  // namespace velko
