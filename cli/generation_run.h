#pragma once

// One Generate run as velko-cli does it: the project read from disk into a snapshot, then
// GenerateSite with its warnings on stderr, the log lines on stdout when asked for, and the
// progress bar on a terminal's stderr.
// `generate` runs it once; `serve` runs it again after every change, so both write the same
// bytes.

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>

#include "cli_config.h"
#include "generator.h"

namespace velko::cli {

// `dir` as an absolute path without a final "/" (a relative one is taken from `startDir`);
// symbolic links are resolved when the directory exists.
std::string AbsoluteProjectDir(const std::string& dir, const std::string& startDir);

// The message for a project directory given as the path of a file:
// "'x' is a file, not a directory: ..." (with the directory to give when it is project.velko).
std::string NotADirectoryMessage(const std::string& shownPath);

// Reads the project in `projectDir` (absolute) as Generate needs it: the page tree, the
// preferences (read-only: missing keys get their defaults in memory), the repository directory
// of `config`, the generation time (SOURCE_DATE_EPOCH or now), the locale's formats and this
// build's identity (BuildIdentity). Raises
// VelkoError when the directory or its project.velko is missing, the path is a file, or the
// tree cannot be read;
// `shownDir` is the name used in those messages.
GenerationInput LoadGenerationInput(const std::string& projectDir, const std::string& shownDir,
                                    const CliConfiguration& config);

// Raised by RunGeneration when `cancel` was set during the run.
class GenerationCancelled : public std::runtime_error {
  public:
    GenerationCancelled() : std::runtime_error("generation cancelled") {}
};

// What a run prints besides its warnings and the progress bar.
struct RunPrinting {
    bool log = false;  // every log line on stdout
    // The project directory as the user named it: warnings name the project's files from it
    // ("site/velko.template"); other files keep their absolute names.
    std::string shownDir;
};

// What a run did, for its summary line.
struct RunSummary {
    int written = 0;    // pages whose output file the run wrote
    int unchanged = 0;  // pages whose output file already held the page
    int removed = 0;    // output files of earlier runs that the run removed
    int warnings = 0;
    std::chrono::steady_clock::duration elapsed{};
    // The error (errno) of a write of the log lines to stdout that failed and so ended them
    // (0: none); the run itself went on to its end.
    int logFailure = 0;
};

// The summary line without LF: "12 pages written, 3 unchanged, 1 removed; 0 warnings; 0.482 s".
std::string SummaryLine(const RunSummary& summary);

// Runs Generate on `input`. Log lines go to stdout when `printing.log`; every warning goes to
// stderr at once as "velko-cli: warning: FILE[:LINE]: message", and so does a warning that the
// run wrote no file at all; a progress bar goes to stderr when it is a terminal. When `cancel`
// is given and becomes true, the run stops between two nodes with GenerationCancelled. With
// `result`, what the run read and wrote is put there (also when an error stops it); errors of
// the run arrive as VelkoError after the log lines before them were printed. A failed write to
// stdout stops the log lines but not the run; the summary tells its error (logFailure). With
// `kept`, the site the run made is handed over there (GenerateSite).
RunSummary RunGeneration(const GenerationInput& input, const RunPrinting& printing,
                         const std::atomic<bool>* cancel = nullptr,
                         GenerationResult* result = nullptr, KeptSitePtr* kept = nullptr);

// Raises VelkoError when the log lines were cut by a failed write other than a closed pipe
// (EPIPE: its reader wanted no more, and the run's outcome stands).
void ThrowForLogFailure(const RunSummary& summary);

// Writes `text` to stdout. A closed pipe (EPIPE) is ignored: its reader wanted no more. Any
// other failure raises VelkoError.
void WriteStdoutUnlessClosed(const std::string& text);

}  // namespace velko::cli
