#pragma once

// The subcommands of velko-cli. Each returns the process exit status; failures that stop a
// command arrive as VelkoError and are reported by main.

#include "cli_options.h"
#include "generator.h"

namespace velko::cli {

// Reads stdin as bytes, converts it as one Markdown page and writes the HTML lines to stdout.
int RunMarkdown(const CliOptions& options);

// Creates a project with its default files.
int RunNew(const CliOptions& options);

// Generates the site of a project.
int RunGenerate(const CliOptions& options);

// Generates the site of a project, serves its output directory on 127.0.0.1 and generates again
// after every change of its files, until SIGINT or SIGTERM (then 0).
int RunServe(const CliOptions& options);

// Checks the links of the site that generate wrote for a project: prints every broken link and a
// summary (and every external link when asked); returns 0 when none is broken, else 1.
int RunCheck(const CliOptions& options);
int CheckGeneratedSite(const GenerationInput& input, bool listExternal);

// Writes "velko-cli: error: " + message + LF to stderr.
void PrintError(const std::string& message);

}  // namespace velko::cli
