#pragma once

// Command line of velko-cli: which subcommand to run and its arguments.

#include <string>
#include <vector>

namespace velko::cli {

enum class CommandKind { Help, Version, Generate, Serve, Markdown, New, Check };
enum class ProjectKind { Cms, Simple };

struct CliOptions {
    CommandKind command = CommandKind::Help;
    // generate, serve, check
    std::string projectDir = ".";
    bool quiet = false;
    bool incremental = false;  // generate: only what changed since the last run
    bool noWait = false;       // generate: fail instead of waiting while another run writes
    // generate --check: check the links after the generation
    bool checkLinks = false;
    // check --external: list the external links too
    bool externalLinks = false;
    // serve
    int port = 1313;  // the first port tried; 0 lets the system choose one
    bool open = false;
    // markdown
    std::string pageName = "index.source";
    std::string classBase = "velko_md";
    // new
    ProjectKind projectKind = ProjectKind::Cms;
    std::string newDir;
};

// Result of parsing: the options, or the reason the command line is wrong (non-empty `error`).
struct ParseResult {
    CliOptions options;
    std::string error;
};

ParseResult ParseCommandLine(const std::vector<std::string>& args);

// The short usage (for wrong usage, on stderr) and the full help text (for --help, on stdout).
extern const char* const kUsage;
extern const std::string kHelp;

}  // namespace velko::cli
