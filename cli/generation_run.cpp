#include "generation_run.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

#include "build_identity.h"
#include "cli_output.h"
#include "file_io.h"
#include "format_settings.h"
#include "name_value_list.h"
#include "page_tree.h"
#include "paths.h"
#include "preferences.h"
#include "progress_bar.h"
#include "velko_error.h"

namespace velko::cli {

namespace {

// The name under which a warning shows `file`: below the project directory from the directory
// as the user named it, else as it is.
std::string ShownFile(const std::string& file, const std::string& projectDir,
                      std::string shownDir) {
    if (shownDir.empty() || file.compare(0, projectDir.size() + 1, projectDir + "/") != 0)
        return file;
    while (shownDir.size() > 1 && shownDir.back() == '/') shownDir.pop_back();
    const std::string rest = file.substr(projectDir.size() + 1);
    if (shownDir == ".") return rest;
    return shownDir.back() == '/' ? shownDir + rest : shownDir + "/" + rest;
}

// `text` safe for a terminal: control characters (C0, DEL and C1) and bytes that are not UTF-8
// become "\xNN", so a file name of any bytes cannot move the cursor or change colours.
std::string Printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    const auto escape = [&out](unsigned char byte) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    };
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80                    ? 1
                             : byte >= 0xC2 && byte <= 0xDF ? 2
                             : byte >= 0xE0 && byte <= 0xEF ? 3
                             : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                            : 0;
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= text.size() || (static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                length = 0;
        }
        const bool c1 =
            length == 2 && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) < 0xA0;
        if (length == 0 || c1 || (length == 1 && (byte < 0x20 || byte == 0x7F))) {
            escape(byte);
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

// Prints the log lines to stdout, one per line, the warnings to stderr, and drives the progress
// bar. Lines are collected and written in blocks when stdout is a file or a pipe; on a terminal
// every line is written at once so the run can be followed. A write that fails (a pipe whose
// reader has gone, a full disk) ends the printing, not the run: the run goes on to its end, so
// the site is never left half old, half new; the failure is reported after the run
// (LogFailure).
class CliObserver : public GenerationObserver {
  public:
    CliObserver(const GenerationInput& input, const RunPrinting& printing, bool lineByLine,
                ProgressBar& bar, const std::atomic<bool>* cancel)
        : input_(input), printing_(printing), lineByLine_(lineByLine), bar_(bar), cancel_(cancel) {}

    void Log(const std::string& text) override {
        if (!printing_.log || writeError_ != 0) return;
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

    void Warning(const std::string& file, int line, const std::string& message) override {
        ++warnings_;
        Flush();  // the log lines before it come first
        bar_.Clear();
        std::string text =
            "velko-cli: warning: " + ShownFile(file, input_.projectDir, printing_.shownDir);
        if (line > 0) text += ":" + std::to_string(line);
        WriteAllStderr(Printable(text + ": " + message) + "\n");
    }

    void Flush() {
        if (buffer_.empty()) return;
        bar_.Clear();  // the bar and the log may share one terminal line
        if (writeError_ == 0 && !WriteAll(STDOUT_FILENO, buffer_)) writeError_ = errno;
        buffer_.clear();
    }

    // The error that ended the printing (0: none).
    int LogFailure() const { return writeError_; }
    int Warnings() const { return warnings_; }

  private:
    const GenerationInput& input_;
    const RunPrinting& printing_;
    bool lineByLine_;
    ProgressBar& bar_;
    const std::atomic<bool>* cancel_;
    std::string buffer_;
    int writeError_ = 0;
    int warnings_ = 0;
};

// Whether the tree names an existing page source, or the run wrote (or found already written)
// a copied file of the site.
bool GaveAnyOutput(const GenerationInput& input, const GenerationResult& result) {
    if (!result.pages.empty()) return true;
    for (const NodeId node : input.tree.InTreeOrder()) {
        const std::string& text = input.tree.Text(node);
        if (HasPageExtension(text) && FileExists(ProjectPath(input.projectDir, text))) return true;
    }
    const std::string outputDir = OutputDirPath(input.projectDir, input.preferences);
    for (const std::string& file : result.filesWritten)
        if (file.compare(0, outputDir.size(), outputDir) == 0) return true;
    return false;
}

std::string Counted(int count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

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
    if (const std::optional<std::string> real = RealPath(path)) path = *real;
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string NotADirectoryMessage(const std::string& shownPath) {
    std::string text = "'" + shownPath + "' is a file, not a directory: give the directory";
    const std::size_t slash = shownPath.find_last_of('/');
    const std::string name = slash == std::string::npos ? shownPath : shownPath.substr(slash + 1);
    if (name == "project.velko") {
        const std::string dir = slash == std::string::npos ? "." : shownPath.substr(0, slash + 1);
        return text + " that holds it ('" + dir + "')";
    }
    return text + " that holds the project (its project.velko)";
}

GenerationInput LoadGenerationInput(const std::string& projectDir, const std::string& shownDir,
                                    const CliConfiguration& config) {
    GenerationInput input;
    input.projectDir = projectDir;
    if (!DirectoryExists(input.projectDir)) {
        if (FileExists(input.projectDir)) throw VelkoError(NotADirectoryMessage(shownDir));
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

std::string SummaryLine(const RunSummary& summary) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.3f",
                  std::chrono::duration<double>(summary.elapsed).count());
    return Counted(summary.written, "page written", "pages written") + ", " +
           std::to_string(summary.unchanged) + " unchanged, " + std::to_string(summary.removed) +
           " removed; " + Counted(summary.warnings, "warning", "warnings") + "; " + seconds + " s";
}

void ThrowForLogFailure(const RunSummary& summary) {
    // A reader that closed the pipe wanted no more of the log: the run's outcome stands. Any
    // other failed write lost log lines that were meant to be kept.
    if (summary.logFailure != 0 && summary.logFailure != EPIPE) {
        throw VelkoError(
            "cannot write the log to standard output: " + SystemReason(summary.logFailure) +
            " (the site was generated completely; only its log is cut)");
    }
}

void WriteStdoutUnlessClosed(const std::string& text) {
    if (!WriteAll(STDOUT_FILENO, text) && errno != EPIPE)
        throw VelkoError("cannot write to standard output: " + SystemReason(errno));
}

RunSummary RunGeneration(const GenerationInput& input, const RunPrinting& printing,
                         const std::atomic<bool>* cancel, GenerationResult* result,
                         KeptSitePtr* kept) {
    const auto start = std::chrono::steady_clock::now();
    // The summary counts the pages by what the run recorded of them.
    GenerationResult own;
    GenerationResult& outcome = result != nullptr ? *result : own;
    ProgressBar bar(::isatty(STDERR_FILENO) == 1);
    CliObserver observer(input, printing, ::isatty(STDOUT_FILENO) == 1, bar, cancel);
    try {
        if (kept != nullptr)
            GenerateSite(input, observer, &outcome, kept);
        else
            GenerateSite(input, observer, &outcome);
    } catch (...) {
        observer.Flush();
        bar.Clear();
        throw;
    }
    observer.Flush();
    bar.Clear();
    // A project file of no Velko project (random bytes, a file of another program) gives a
    // tree of nodes that name nothing: the run writes nothing and says why only here.
    if (!GaveAnyOutput(input, outcome)) {
        observer.Warning(ProjectFilePath(input.projectDir), 0,
                         "the run wrote no file: no node of this tree names an existing page "
                         "source (.source) or file to copy");
    }
    RunSummary summary;
    summary.logFailure = observer.LogFailure();
    for (const PageReads& page : outcome.pages)
        ++(page.written ? summary.written : summary.unchanged);
    summary.removed = static_cast<int>(outcome.filesRemoved.size());
    summary.warnings = observer.Warnings();
    summary.elapsed = std::chrono::steady_clock::now() - start;
    return summary;
}

}  // namespace velko::cli
