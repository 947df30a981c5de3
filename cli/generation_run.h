#pragma once

// One Generate run as velko-cli does it: the project read from disk into a snapshot, then
// GenerateSite with the log lines on stdout and the progress bar on a terminal's stderr.
// `generate` runs it once; `serve` runs it again after every change, so both write the same
// bytes.

#include <atomic>
#include <stdexcept>
#include <string>

#include "cli_config.h"
#include "generator.h"

namespace velko::cli {

// `dir` as an absolute path without a final "/" (a relative one is taken from `startDir`);
// symbolic links are resolved when the directory exists.
std::string AbsoluteProjectDir(const std::string& dir, const std::string& startDir);

// Reads the project in `projectDir` (absolute) as Generate needs it: the page tree, the
// preferences (read-only: missing keys get their defaults in memory), the repository directory
// of `config`, the generation time (SOURCE_DATE_EPOCH or now), the locale's formats and this
// build's identity (BuildIdentity). Raises
// VelkoError when the directory or its project.velko is missing or the tree cannot be read;
// `shownDir` is the name used in those messages.
GenerationInput LoadGenerationInput(const std::string& projectDir, const std::string& shownDir,
                                    const CliConfiguration& config);

// Raised by RunGeneration when `cancel` was set during the run.
class GenerationCancelled : public std::runtime_error {
  public:
    GenerationCancelled() : std::runtime_error("generation cancelled") {}
};

// Runs Generate on `input`. Every log line goes to stdout unless `quiet`; a progress bar goes to
// stderr when it is a terminal. When `cancel` is given and becomes true, the run stops between
// two nodes with GenerationCancelled. With `result`, what the run read and wrote is put there
// (also when an error stops it); errors of the run arrive as VelkoError after the log lines
// before them were printed. A failed write to stdout stops the log lines but not the run: a
// closed pipe (EPIPE) changes nothing else; any other failure raises VelkoError after the run.
void RunGeneration(const GenerationInput& input, bool quiet,
                   const std::atomic<bool>* cancel = nullptr, GenerationResult* result = nullptr);

}  // namespace velko::cli
