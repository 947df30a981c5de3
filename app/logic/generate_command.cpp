// Generate started from the window: the generator runs on a worker thread from a snapshot of the
// project, and what it reports is handed to the window in order, in batches, by a ticker.

#include "generate_command.h"

#include <unistd.h>

#include <atomic>
#include <ctime>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "build_identity.h"
#include "file_io.h"
#include "format_settings.h"
#include "generator.h"
#include "project_lock.h"
#include "velko_error.h"

namespace velko {

namespace {

// Thrown by the observer to stop the generator between two nodes.
struct GenerateCancelled {};

}  // namespace

// One Generate run on its own thread. The generator calls the observer on that thread; the GUI
// thread takes what was reported with Take().
class GenerateRun : public GenerationObserver {
  public:
    struct Report {
        std::vector<std::string> lines;
        bool progressChanged = false;
        int position = 0;
        int maximum = 0;
        bool done = false;
        bool cancelled = false;
        std::string failure;
    };

    // `lock` is the project's, held until the generator is done.
    GenerateRun(GenerationInput input, ProjectLock lock)
        : input_(std::move(input)), lock_(std::move(lock)) {
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            Run();  // no thread to be had: generate on the calling thread
        }
    }

    ~GenerateRun() override {
        cancel_ = true;
        Wait();
    }

    void Cancel() { cancel_ = true; }
    void Wait() {
        if (thread_.joinable()) thread_.join();
    }

    // Everything reported since the last call. `done` is set only with the last lines.
    Report Take() {
        std::lock_guard lock(mutex_);
        Report report;
        report.lines.swap(lines_);
        report.progressChanged = progressChanged_;
        report.position = position_;
        report.maximum = maximum_;
        progressChanged_ = false;
        report.done = done_;
        report.cancelled = cancelled_;
        report.failure = failure_;
        return report;
    }

  private:
    void Log(const std::string& text) override {
        std::lock_guard lock(mutex_);
        lines_.push_back(text);
    }
    void Progress(int position, int maximum) override {
        std::lock_guard lock(mutex_);
        position_ = position;
        maximum_ = maximum;
        progressChanged_ = true;
    }
    void KeepAlive() override {
        if (cancel_) throw GenerateCancelled{};
    }

    void Run() {
        bool cancelled = false;
        std::string failure;
        try {
            GenerateSite(input_, *this);
        } catch (const GenerateCancelled&) {
            cancelled = true;
        } catch (const VelkoError& error) {
            failure = error.what();
        } catch (const std::exception& error) {
            failure = std::string("Generate stopped: ") + error.what();
        }
        lock_.Unlock();
        std::lock_guard lock(mutex_);
        cancelled_ = cancelled;
        failure_ = std::move(failure);
        done_ = true;
    }

    const GenerationInput input_;
    ProjectLock lock_;
    std::atomic<bool> cancel_ = false;
    std::mutex mutex_;
    std::vector<std::string> lines_;
    bool progressChanged_ = false;
    int position_ = 0;
    int maximum_ = 0;
    bool done_ = false;
    bool cancelled_ = false;
    std::string failure_;
    std::thread thread_;  // last: started once everything above exists
};

GenerateCommand::GenerateCommand(Parts parts) : in_(parts) {}

GenerateCommand::~GenerateCommand() = default;

bool GenerateCommand::Running() const {
    return run_ != nullptr;
}

void GenerateCommand::miGenerateClick() {
    const ProjectData& project = in_.project;
    if (in_.pages.RefuseWhileGenerating()) return;
    if (!in_.pages.SaveAndApply()) return;  // the message told why; nothing is generated
    if (!FileExists(ProjectPath(project.dir, "project.velko"))) {
        in_.ask.ShowMessage("No project is open: choose one with Project, Change, then generate.");
        return;
    }

    // One writer per project: a serve or a generate of velko-cli (or another window) that
    // writes it now is named, and nothing is generated.
    ProjectLock lock;
    LockHolder holder;
    if (!lock.TryLock(project.dir, {"the Velko workbench", static_cast<long>(::getpid()), 0},
                      &holder)) {
        in_.ask.ShowError("Generate: the project is being written by " + holder.Describe() +
                          "; nothing was generated. Generate again when it is done (stop a "
                          "velko-cli serve with Ctrl+C).");
        return;
    }

    GenerationInput input;
    input.projectDir = project.dir;
    input.tree = project.tree;
    input.preferences = project.preferences;
    input.repoDir = in_.settings.repoDir;
    input.generationTime = std::time(nullptr);
    input.startTimeNs = RealTimeNs();
    input.format = FormatSettings::FromProcessLocale();
    input.program = BuildIdentity();

    in_.progress.StartProgress();
    run_ = std::make_unique<GenerateRun>(std::move(input), std::move(lock));
    in_.window.CommandStateChanged();
    in_.window.StartTicker(kTickMilliseconds, [this] { Tick(); });
}

void GenerateCommand::CancelClick() {
    if (run_) run_->Cancel();
}

void GenerateCommand::Finish() {
    if (!run_) return;
    run_->Wait();
    Tick();
}

void GenerateCommand::Tick() {
    if (!run_) return;
    GenerateRun::Report report = run_->Take();
    in_.log.LogLines(report.lines);
    if (report.progressChanged) in_.progress.SetProgress(report.position, report.maximum);
    if (!report.done) return;

    run_.reset();
    in_.window.StopTicker();
    in_.progress.EndProgress();
    in_.window.CommandStateChanged();
    if (report.cancelled) in_.log.Log(1, "G: generate cancelled");
    if (!report.failure.empty()) in_.ask.ShowError(report.failure);
}

}  // namespace velko
