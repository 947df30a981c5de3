#include "generation_run.h"

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <string>

#include "build_identity.h"
#include "cli_output.h"
#include "file_io.h"
#include "format_settings.h"
#include "name_value_list.h"
#include "page_tree.h"
#include "preferences.h"
#include "progress_bar.h"
#include "velko_error.h"

namespace velko::cli {

namespace {

// Prints the log lines to stdout, one per line, and drives the progress bar. Lines are
// collected and written in blocks when stdout is a file or a pipe; on a terminal every line is
// written at once so the run can be followed. A write that fails (a pipe whose reader has gone,
// a full disk) ends the printing, not the run: the run goes on to its end, so the site is never
// left half old, half new; the failure is reported after the run (LogFailure).
class CliObserver : public GenerationObserver {
  public:
    CliObserver(bool quiet, bool lineByLine, ProgressBar& bar, const std::atomic<bool>* cancel)
        : quiet_(quiet), lineByLine_(lineByLine), bar_(bar), cancel_(cancel) {}

    void Log(const std::string& text) override {
        if (quiet_ || writeError_ != 0) return;
        buffer_ += text;
        buffer_ += '\n';
        if (lineByLine_ || buffer_.size() >= 64 * 1024) Flush();
    }

    void Progress(int position, int maximum) override { bar_.Update(position, maximum); }

    void KeepAlive() override {
        if (cancel_ != nullptr && cancel_->load(std::memory_order_relaxed)) {
            throw GenerationCancelled();
        }
    }

    void Flush() {
        if (buffer_.empty()) return;
        bar_.Clear();  // the bar and the log may share one terminal line
        if (writeError_ == 0 && !WriteAll(STDOUT_FILENO, buffer_)) writeError_ = errno;
        buffer_.clear();
    }

    // The error that ended the printing (0: none).
    int LogFailure() const { return writeError_; }

  private:
    bool quiet_;
    bool lineByLine_;
    ProgressBar& bar_;
    const std::atomic<bool>* cancel_;
    std::string buffer_;
    int writeError_ = 0;
};

// The generation instant: SOURCE_DATE_EPOCH when it holds a whole number of seconds (for
// reproducible output), else the current time.
std::time_t GenerationTime() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (epoch == nullptr || *epoch == '\0') return std::time(nullptr);
    const std::string text = epoch;
    bool digitsOnly = text.size() <= 18;
    for (const char c : text) digitsOnly = digitsOnly && c >= '0' && c <= '9';
    if (digitsOnly) return std::time_t(std::strtoll(text.c_str(), nullptr, 10));
    WriteAllStderr("velko-cli: warning: SOURCE_DATE_EPOCH='" + text +
                   "' is not a whole number of seconds; using the current time\n");
    return std::time(nullptr);
}

// preferences.list as opening the project applies it, but read-only: missing keys get their
// defaults in memory and the file is left as it is.
PreferenceValues ReadPreferences(const std::string& projectDir) {
    NameValueList list;
    const std::string path = projectDir + "/preferences.list";
    if (FileExists(path)) list.LoadFromFile(path);
    CompletePreferences(list);
    return ApplyPreferences(list);
}

}  // namespace

std::string AbsoluteProjectDir(const std::string& dir, const std::string& startDir) {
    std::string path = dir.empty() || dir[0] != '/' ? startDir + "/" + dir : dir;
    if (char* real = ::realpath(path.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

GenerationInput LoadGenerationInput(const std::string& projectDir, const std::string& shownDir,
                                    const CliConfiguration& config) {
    GenerationInput input;
    input.projectDir = projectDir;
    if (!DirectoryExists(input.projectDir)) {
        throw VelkoError("project directory '" + shownDir + "' does not exist");
    }
    const std::string projectFile = ProjectFilePath(input.projectDir);
    if (!FileExists(projectFile)) {
        throw VelkoError("'" + input.projectDir +
                         "' is not a Velko project: it holds no project.velko (create one with "
                         "'velko-cli new --cms DIR')");
    }
    if (const auto error = LoadProjectTree(input.projectDir, input.tree)) {
        throw VelkoError(error->Message(projectFile));
    }
    input.preferences = ReadPreferences(input.projectDir);
    input.repoDir = config.repoDir;
    input.generationTime = GenerationTime();
    input.startTimeNs = RealTimeNs();
    input.format = FormatSettings::FromProcessLocale();
    input.program = BuildIdentity();
    return input;
}

void RunGeneration(const GenerationInput& input, bool quiet, const std::atomic<bool>* cancel,
                   GenerationResult* result) {
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    CliObserver observer(quiet, ::isatty(STDOUT_FILENO) == 1, bar, cancel);
    try {
        GenerateSite(input, observer, result);
    } catch (...) {
        observer.Flush();
        bar.Clear();
        throw;
    }
    observer.Flush();
    bar.Clear();
    // A reader that closed the pipe wanted no more of the log: the run's outcome stands. Any
    // other failed write lost log lines that were meant to be kept.
    const int failure = observer.LogFailure();
    if (failure != 0 && failure != EPIPE) {
        throw VelkoError("cannot write the log to standard output: " + SystemReason(failure) +
                         " (the site was generated completely; only its log is cut)");
    }
}

}  // namespace velko::cli
