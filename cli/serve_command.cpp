// velko-cli serve: Generate once, serve the output directory, and Generate again after every
// change of the project's files.
//
// Threads: the main thread runs the loop below and owns the watcher and the run schedule; each
// run of Generate goes to a worker thread so that signals and file events are still read while
// it runs; the HTTP server answers on threads of its own and learns about runs through
// GenerationStatus. SIGINT and SIGTERM are blocked in every thread and read through a signalfd
// by the loop, so no work happens in a signal handler.

#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "cli_commands.h"
#include "cli_config.h"
#include "cli_output.h"
#include "file_io.h"
#include "file_watcher.h"
#include "generation_run.h"
#include "http_server.h"
#include "page_preview.h"
#include "page_tree.h"
#include "paths.h"
#include "project_lock.h"
#include "settings.h"
#include "start_program.h"
#include "velko_error.h"

namespace velko::cli {

namespace {

using preview::ChangedSince;
using preview::FileWatcher;
using preview::FreshPages;
using preview::GenerationStatus;
using preview::PreviewServer;
using preview::WatchedSourceFiles;
using Clock = std::chrono::steady_clock;

// Quiet time after the last file event before a run starts: an editor's save is often several
// events (write, rename, attributes) within a few milliseconds, and a burst of saves makes one
// run. Short, because an incremental run after one saved page takes less time than this wait
// used to: a save that comes later only makes another such run.
constexpr std::chrono::milliseconds kDebounce{20};
// Ports tried from the first one on.
constexpr int kPortAttempts = 20;

// SIGINT and SIGTERM blocked in this thread (and so in every thread started later) and readable
// through a signalfd.
class StopSignals {
  public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        if (::pthread_sigmask(SIG_BLOCK, &set_, &previous_) != 0) {
            throw VelkoError("cannot block SIGINT and SIGTERM");
        }
        fd_ = ::signalfd(-1, &set_, SFD_NONBLOCK | SFD_CLOEXEC);
        if (fd_ < 0) throw VelkoError("cannot read signals: " + SystemReason(errno));
    }
    ~StopSignals() {
        ::close(fd_);
        ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    int Fd() const { return fd_; }

  private:
    sigset_t set_;
    sigset_t previous_;
    int fd_ = -1;
};

// "/" for index.html, else the path of the first page of the tree, percent-encoded.
std::string HomePath(const PageTree& tree) {
    std::string name;
    for (const NodeId node : tree.InTreeOrder()) {
        const std::string& text = tree.Text(node);
        if (HasPageExtension(text)) {
            name = PageOutputName(text);
            break;
        }
    }
    return PageAddress(name);
}

std::string OutputDirOf(const GenerationInput& input) {
    return OutputDirPath(input.projectDir, input.preferences);
}

// What to watch after a run that failed: it read only part of what the site is made of (nothing
// at all when the output directory could not be made), so besides what it and the run before
// read, every file the tree names, the variable and reference lists, the repository's variables
// and the output directory's own name are watched. Any save then starts the next run.
std::vector<std::string> WatchedAfterFailure(const GenerationInput& input,
                                             const GenerationResult& result,
                                             const std::vector<std::string>& known) {
    GenerationResult wider;
    wider.filesRead = known;
    wider.filesRead.insert(wider.filesRead.end(), result.filesRead.begin(), result.filesRead.end());
    for (const NodeId node : input.tree.InTreeOrder())
        wider.filesRead.push_back(ProjectPath(input.projectDir, input.tree.Text(node)));
    for (const char* name : {"variables.list", "reference.list"})
        wider.filesRead.push_back(ProjectPath(input.projectDir, name));
    wider.filesRead.push_back(input.repoDir + "variables.repo");
    std::string output = OutputDirOf(input);
    while (output.size() > 1 && output.back() == '/') output.pop_back();
    wider.filesRead.push_back(output);
    wider.filesWritten = result.filesWritten;
    return WatchedSourceFiles(input, wider);
}

// serve's lines on stdout. A stdout that can no longer be written (a pipe whose reader has
// gone, as in "velko-cli serve | head -1", or a full disk) ends the printing, never serve: the
// runs go on and their errors and warnings still reach stderr.
class StdoutLines {
  public:
    void Print(const std::string& line) {
        if (closed_ || WriteAll(STDOUT_FILENO, line + "\n")) return;
        LogFailed(errno);
    }
    bool Closed() const { return closed_; }
    // A write of a run's log lines failed with `error` (errno).
    void LogFailed(int error) {
        if (closed_) return;
        closed_ = true;
        if (error != EPIPE) {
            WriteAllStderr("velko-cli: warning: cannot write to standard output: " +
                           SystemReason(error) + "; serve goes on without printing there\n");
        }
    }

  private:
    bool closed_ = false;
};

// The schedule of runs: one at a time, started after a quiet spell, at most one more waiting.
class ServeLoop {
  public:
    ServeLoop(const CliOptions& options, const CliConfiguration& config, std::string projectDir,
              GenerationStatus& status, PreviewServer& server, FileWatcher& watcher,
              const StopSignals& signals, std::string address, StdoutLines& out)
        : options_(options),
          config_(config),
          projectDir_(std::move(projectDir)),
          status_(status),
          server_(server),
          watcher_(watcher),
          signals_(signals),
          address_(std::move(address)),
          out_(out),
          done_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {
        if (done_.Get() < 0) throw VelkoError("cannot create an event: " + SystemReason(errno));
    }
    ~ServeLoop() {
        if (worker_.joinable()) {
            cancel_ = true;
            worker_.join();
        }
    }
    ServeLoop(const ServeLoop&) = delete;
    ServeLoop& operator=(const ServeLoop&) = delete;

    // Runs until a stop signal; `first` is the input of the first run, already read.
    void Run(GenerationInput first) {
        status_.BeginRun();
        StartRun(std::move(first));
        for (;;) {
            int timeout = -1;
            if (pending_ && !worker_.joinable()) {
                const auto due = lastEvent_ + kDebounce;
                const auto now = Clock::now();
                if (now >= due) {
                    pending_ = false;
                    LoadAndStartRun();
                    continue;
                }
                timeout = static_cast<int>(
                    std::chrono::ceil<std::chrono::milliseconds>(due - now).count());
            }
            pollfd fds[3] = {
                {signals_.Fd(), POLLIN, 0}, {watcher_.Fd(), POLLIN, 0}, {done_.Get(), POLLIN, 0}};
            if (::poll(fds, 3, timeout) < 0) {
                if (errno == EINTR) continue;
                throw VelkoError("cannot wait for events: " + SystemReason(errno));
            }
            if (fds[0].revents != 0) {
                // Taken off the pending set, so that unblocking later does not deliver it.
                signalfd_siginfo info;
                (void)!::read(signals_.Fd(), &info, sizeof info);
                break;
            }
            if (fds[1].revents != 0) {
                const std::vector<std::string> changed = watcher_.ReadChanges();
                if (watcher_.TakeLostEvents()) changesComplete_ = false;
                if (!changed.empty()) {
                    changes_.insert(changes_.end(), changed.begin(), changed.end());
                    pending_ = true;
                    lastEvent_ = Clock::now();
                }
            }
            if (fds[2].revents != 0) FinishRun();
        }
        Shutdown();
    }

  private:
    void LoadAndStartRun() {
        // The run begins here, before a page is written ahead: until it is written, a request
        // for it waits; once written, it is served as the run's page.
        status_.BeginRun();
        FreshPages ahead = WriteAhead();
        if (!ahead.files.empty()) status_.WrittenAhead(std::move(ahead));
        std::optional<GenerationInput> input;
        try {
            input = LoadGenerationInput(projectDir_, options_.projectDir, config_);
        } catch (const std::exception& error) {
            // The project cannot be read now (project.velko removed or broken, the directory
            // deleted): the files of the last run stay watched, renewed so that a file or
            // directory that is missing now is watched through the nearest directory above it
            // that exists. Making it again starts the next run.
            watcher_.Watch(watched_);
            changesComplete_ = false;
            Report(status_.EndRun(error.what()), RunSummary(), error.what());
            return;
        }
        StartRun(std::move(*input));
    }

    // The pages saved since the last run, written ahead of the next one from the site the
    // preview made after the last run. Only when every change since is such a page whose name
    // and hidden tag stayed (see PagePreview::PageOfSavedSource); any other change (a template,
    // a list, the tree, a new or removed page, a lost event) makes the preview's site out of
    // date: nothing is written ahead, and the site is made again after the run.
    FreshPages WriteAhead() {
        ahead_.clear();
        if (!previewReady_ || changes_.empty()) return {};
        if (!changesComplete_) {  // a change may have gone unseen
            previewReady_ = false;
            return {};
        }
        std::vector<std::string> files = changes_;
        std::sort(files.begin(), files.end());
        files.erase(std::unique(files.begin(), files.end()), files.end());
        std::vector<PagePreviewResult> pages;
        for (const std::string& file : files) {
            std::optional<PagePreviewResult> page = preview_.PageOfSavedSource(file);
            if (!page) {
                previewReady_ = false;
                return {};
            }
            pages.push_back(std::move(*page));
        }
        for (PagePreviewResult& page : pages) {
            if (!WritePreviewedPage(page)) continue;
            AheadPage written;
            written.file = page.outputDir + page.outputName;
            // The server compares files by their real paths.
            const std::optional<std::string> real = RealPath(written.file);
            if (!real) continue;
            written.realFile = *real;
            written.addresses.push_back(PageAddress(page.outputName));
            // An index page is asked for by its directory's address too.
            const std::size_t slash = page.outputName.rfind('/') + 1;
            if (page.outputName.substr(slash) == kDirectoryIndexName)
                written.addresses.push_back(slash == 0 ? "/" + page.outputName
                                                       : PageAddress(page.outputName.substr(0, slash)));
            written.text = std::move(page.html);
            ahead_.push_back(std::move(written));
        }
        return Fresh([](const AheadPage&) { return true; });
    }

    // The pages written ahead that `keep` holds for.
    template <typename Keep>
    FreshPages Fresh(Keep keep) const {
        FreshPages fresh;
        for (const AheadPage& page : ahead_) {
            if (!keep(page)) continue;
            fresh.files.push_back(page.realFile);
            fresh.addresses.insert(fresh.addresses.end(), page.addresses.begin(),
                                   page.addresses.end());
        }
        return fresh;
    }

    // Starts the run on the worker; the caller has told the status that it begins.
    void StartRun(GenerationInput input) {
        input.incremental = true;
        // After a run that went through, the watcher has told every change since it began: the
        // run looks at those files only and takes the others from the kept state.
        if (changesComplete_) input.changedFiles = std::move(changes_);
        changes_.clear();
        // The watches of the last run stay while this one runs, so a save made meanwhile starts
        // another one; the run's own reads replace them when it ends.
        if (watched_.empty()) watcher_.Watch(WatchedSourceFiles(input, GenerationResult()));
        server_.SetRoot(OutputDirOf(input));
        homePath_ = HomePath(input.tree);
        outcome_ = {};
        runStartNs_ = FileStampClockNs();
        // The log lines go to stdout only while serve's own lines can.
        RunPrinting printing{options_.output == OutputMode::Log && !out_.Closed(),
                             options_.projectDir};
        worker_ =
            std::thread([this, printing = std::move(printing), input = std::move(input)]() mutable {
                try {
                    // The last run's site is written ahead from no more: it goes before this
                    // run makes its own, so the two are never held at once.
                    preview_.Adopt(KeptSitePtr());
                    outcome_.summary = RunGeneration(input, printing, &cancel_, &outcome_.result,
                                                     &outcome_.site);
                    if (options_.strict && outcome_.summary.warnings > 0) {
                        outcome_.error =
                            std::to_string(outcome_.summary.warnings) +
                            (outcome_.summary.warnings == 1 ? " warning" : " warnings") +
                            " and --strict: the run counts as failed (see the "
                            "warnings on standard error)";
                    }
                } catch (const std::exception& error) {
                    outcome_.error = error.what();
                }
                outcome_.input = std::move(input);
                const std::uint64_t one = 1;
                (void)!::write(done_.Get(), &one, sizeof one);
            });
    }

    void FinishRun() {
        std::uint64_t count = 0;
        (void)!::read(done_.Get(), &count, sizeof count);
        worker_.join();
        // The pages waiting for the run are answered first; the watches follow.
        const std::uint64_t number = status_.EndRun(outcome_.error, PagesWrittenTheSame());
        // The next save's page is made from the site this run made (indexing it takes a while
        // on a large site: the pages waiting for the run are answered first).
        preview_.Adopt(std::move(outcome_.site));
        previewReady_ = !outcome_.error;
        std::vector<std::string> known = std::move(watched_);
        watched_ = outcome_.error ? WatchedAfterFailure(outcome_.input, outcome_.result, known)
                                  : WatchedSourceFiles(outcome_.input, outcome_.result);
        watcher_.Watch(watched_);
        changesComplete_ = !outcome_.error && !watcher_.TakeLostEvents();
        // A file this run read for the first time had no watch yet: a change made to it during
        // the run is seen by its time instead.
        const std::vector<std::string> unseen = ChangedSince(watched_, known, runStartNs_);
        if (!unseen.empty()) {
            changes_.insert(changes_.end(), unseen.begin(), unseen.end());
            pending_ = true;
            lastEvent_ = Clock::now();
        }
        if (outcome_.summary.logFailure != 0) out_.LogFailed(outcome_.summary.logFailure);
        CountPagesWrittenAhead();
        Report(number, outcome_.summary, outcome_.error);
        lastRunFailedStrict_ = options_.strict && outcome_.summary.warnings > 0;
        if (options_.open && !browserStarted_) {
            browserStarted_ = true;
            const std::string program = config_.browser.empty() ? "xdg-open" : config_.browser;
            if (!StartProgramQuietly(program, address_ + homePath_.substr(1), "")) {
                WriteAllStderr("velko-cli: warning: cannot start the browser '" + program +
                               "': not found or not runnable\n");
            }
        }
    }

    // The pages written ahead of the run that it wrote the same: their files hold the text
    // written ahead. The others (a page that shows the time of its run, or one that another
    // change made differ) are loaded again by the browsers that show them.
    FreshPages PagesWrittenTheSame() const {
        if (outcome_.error) return {};
        return Fresh([](const AheadPage& page) {
            std::string now;
            try {
                return ReadFileIfExists(page.file, now) && now == page.text;
            } catch (const std::exception&) {
                return false;
            }
        });
    }

    // A page written ahead that the run then found written counts as written by the run.
    void CountPagesWrittenAhead() {
        for (const AheadPage& ahead : ahead_) {
            for (const PageReads& page : outcome_.result.pages) {
                if (page.outputFile != ahead.file || page.written) continue;
                ++outcome_.summary.written;
                --outcome_.summary.unchanged;
            }
        }
        ahead_.clear();
    }

    // One line per run: its summary on stdout (unless --quiet), or its error on stderr.
    void Report(std::uint64_t number, const RunSummary& summary,
                const std::optional<std::string>& error) {
        const std::string generation = "generation " + std::to_string(number);
        if (error) {
            WriteAllStderr(generation + " failed: " + *error + "\n");
        } else if (options_.output != OutputMode::Quiet) {
            out_.Print(generation + ": " + SummaryLine(summary));
        }
    }

    void Shutdown() {
        if (worker_.joinable()) {
            cancel_ = true;  // the run stops at its next node
            worker_.join();
            status_.AbandonRun();
        }
        server_.Stop();
    }

    struct Outcome {
        GenerationResult result;
        KeptSitePtr site;       // the site the run made (GenerateSite)
        GenerationInput input;  // the run's, for the files it read before the run
        RunSummary summary;
        std::optional<std::string> error;
    };

  public:
    // --strict: the last run gave warnings (serve then ends with 1).
    bool LastRunFailedStrict() const { return lastRunFailedStrict_; }

  private:
    const CliOptions& options_;
    const CliConfiguration& config_;
    const std::string projectDir_;
    GenerationStatus& status_;
    PreviewServer& server_;
    FileWatcher& watcher_;
    const StopSignals& signals_;
    const std::string address_;
    StdoutLines& out_;
    UniqueFd done_;
    std::thread worker_;
    std::atomic<bool> cancel_{false};
    Outcome outcome_;  // written by the worker, read after it was joined
    bool pending_ = false;
    std::vector<std::string> watched_;  // the watched files: what the last run read
    // The files the watcher reported since the current or last run began, and whether that is
    // every change since then (the last run went through and no event was lost).
    std::vector<std::string> changes_;
    bool changesComplete_ = false;
    Clock::time_point lastEvent_{};
    long long runStartNs_ = 0;  // when the current run started (FileStampClockNs)
    std::string homePath_ = "/";
    // Writing saved pages ahead of their runs: a page source saved alone is written from the
    // site the last run made (the menu, sitemap, template and variables do not change with its
    // text) before its run starts; at 100,000 pages the run takes a second, the page a few
    // milliseconds. The site the last run made, as the preview keeps it (let go by the worker
    // when a run starts, taken and used by this thread between runs), whether that run went
    // through, and the pages written ahead of the run going.
    PagePreview preview_;
    bool previewReady_ = false;
    struct AheadPage {
        std::string file;                    // its output file
        std::string realFile;                // the same by its real path
        std::vector<std::string> addresses;  // what a browser asks for it by
        std::string text;                    // what was written
    };
    std::vector<AheadPage> ahead_;
    bool browserStarted_ = false;
    bool lastRunFailedStrict_ = false;
};

}  // namespace

int RunServe(const CliOptions& options) {
    const StartEnvironment env = CurrentStartEnvironment();
    const CliConfiguration config = FindConfiguration(env);
    const std::string projectDir = AbsoluteProjectDir(options.projectDir, env.startDir);
    // serve is the project's one writer while it runs: it holds the project's lock to the end.
    // A second serve says who serves it and stops; a generate or the workbench is waited for.
    LockHolder self{"velko-cli serve", static_cast<long>(::getpid()), 0};
    ProjectLock lock;
    LockHolder holder;
    if (FileExists(ProjectFilePath(projectDir)) && !lock.TryLock(projectDir, self, &holder)) {
        if (holder.program == self.program) {
            std::string text = "the project '" + options.projectDir + "' is already served by " +
                               holder.Describe();
            if (holder.port > 0)
                text += " at http://127.0.0.1:" + std::to_string(holder.port) + "/";
            throw VelkoError(text);
        }
        WriteAllStderr("velko-cli: waiting for " + holder.Describe() +
                       ", which is writing the project '" + options.projectDir + "' \u2026\n");
        lock.Lock(projectDir, self);
    }
    GenerationInput first = LoadGenerationInput(projectDir, options.projectDir, config);

    const StopSignals signals;  // before any thread starts, so all of them block the signals
    FileWatcher watcher;
    GenerationStatus status;
    PreviewServer server(status);
    server.SetRoot(OutputDirOf(first));
    const int port = server.Bind(options.port, options.portGiven ? 1 : kPortAttempts);
    self.port = port;
    lock.Update(self);
    server.Start();
    const std::string address = "http://127.0.0.1:" + std::to_string(port) + "/";
    StdoutLines out;
    out.Print("Serving " + address + " from " + OutputDirOf(first) + " (Ctrl+C stops)");

    ServeLoop loop(options, config, projectDir, status, server, watcher, signals, address, out);
    loop.Run(std::move(first));
    out.Print("stopped");
    return loop.LastRunFailedStrict() ? 1 : 0;
}

}  // namespace velko::cli
