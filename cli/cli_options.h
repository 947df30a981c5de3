#pragma once

// Command line of velko-cli: which subcommand to run and its arguments.

#include <string>
#include <vector>

namespace velko::cli {

struct SubcommandRow;

enum class CommandKind {
    Help,  // the help of `subcommand`, or the whole page when it is null
    Version,
    Subcommand,  // run `subcommand`
};
enum class ProjectKind { Cms, Simple };
// What generate and serve print on stdout: one summary line per run (the default), every log
// line (--log) or nothing (--quiet). Warnings and errors go to stderr in every mode.
enum class OutputMode { Summary, Log, Quiet };

struct CliOptions {
    CommandKind command = CommandKind::Help;
    const SubcommandRow* subcommand = nullptr;
    // generate, serve, check
    std::string projectDir = ".";
    OutputMode output = OutputMode::Summary;
    bool outputGiven = false;  // --log or --quiet: only one of them
    bool strict = false;       // generate, serve: a run with warnings fails (exit 1)
    bool incremental = false;  // generate: only what changed since the last run
    bool noWait = false;       // generate: fail instead of waiting while another run writes
    // generate --check: check the links after the generation
    bool checkLinks = false;
    // check --external: list the external links too
    bool externalLinks = false;
    // serve
    int port = 1313;         // the first port tried; 0 lets the system choose one
    bool portGiven = false;  // --port: that port or none
    bool open = false;
    // markdown
    std::string pageName = "index.source";
    std::string classBase = "velko_md";
    // new
    ProjectKind projectKind = ProjectKind::Cms;
    bool projectKindGiven = false;
    std::string newDir;
};

// Result of parsing: the options, or the reason the command line is wrong (non-empty `error`).
struct ParseResult {
    CliOptions options;
    std::string error;
};

// Reads the command line by the subcommand table (subcommands.h).
ParseResult ParseCommandLine(const std::vector<std::string>& args);

}  // namespace velko::cli
