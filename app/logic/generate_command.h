#pragma once

#include <memory>
#include <string>

#include "command_parts.h"
#include "settings.h"
#include "views.h"

namespace velko {

class GenerateRun;

// Generate from the window (F5): the site is generated on a worker thread from a snapshot of
// the project; its log lines and progress reach the window through a ticker about 30 times a
// second, so the window stays responsive however big the site is.
class GenerateCommand {
  public:
    static constexpr int kTickMilliseconds = 33;

    // What Generate uses: the project to take a snapshot of, the repository directory, the window
    // (its ticker and commands) and the progress bar, and the PageSession to save first.
    struct Parts : CommandCore {
        const WorkspaceSettings& settings;
        WindowView& window;
        ProgressView& progress;
    };

    explicit GenerateCommand(Parts parts);
    ~GenerateCommand();

    // Project, "&Generate", F5, button "generate".
    void miGenerateClick();
    // Esc or the cancel button: stops a running Generate between two pages; it logs
    // "G: generate cancelled" and leaves the pages written so far.
    void CancelClick();
    bool Running() const;
    // Waits for the run to end and reports it as the ticker would (tests and closing).
    void Finish();

  private:
    // Hands what the run reported since the last tick to the window; ends the run when done.
    void Tick();

    Parts in_;
    std::unique_ptr<GenerateRun> run_;
};

}  // namespace velko
