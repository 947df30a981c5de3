#pragma once

// The subcommands of velko-cli as one table: a row names a subcommand, its options, its usage
// and help, and the function that runs it. The parser, the usage and help texts and the
// dispatch all read the table, so a new subcommand is its own file and one row.

#include <string>
#include <string_view>
#include <vector>

#include "cli_options.h"

namespace velko::cli {

// One option of a subcommand.
struct OptionRow {
    std::string_view name;       // "--port"
    std::string_view valueName;  // "N" for an option that takes a value, "" for a flag
    // Its lines in the help, after the indent: "--port N  the first port to try ..."; further
    // lines keep their own extra indent.
    std::string_view help;
    // Sets the option in `options` (`value` for an option that takes one); returns the reason
    // the value is wrong, or "".
    std::string (*apply)(CliOptions& options, const std::string& value);
};

// What a subcommand takes besides its options.
enum class Operands {
    None,        // nothing (markdown reads stdin)
    ProjectDir,  // one optional project directory (default ".")
    NewDir,      // the one directory a new project goes into
};

struct SubcommandRow {
    std::string_view name;
    std::string_view usage;        // what follows "velko-cli NAME" in the usage line
    std::string_view description;  // its lines in the help, before the options
    Operands operands;
    std::vector<OptionRow> options;
    // Checks the whole command line once it is read; returns the reason it is wrong, or "".
    std::string (*finish)(const CliOptions& options);
    // Runs the subcommand; returns the exit status. Failures that stop it arrive as VelkoError.
    int (*run)(const CliOptions& options);
};

const std::vector<SubcommandRow>& Subcommands();
// The row of `name`; null when there is none.
const SubcommandRow* FindSubcommand(std::string_view name);

// The usage lines of every subcommand (for wrong usage, on stderr).
std::string UsageText();
// The whole help page (velko-cli --help).
std::string HelpText();
// One subcommand's help (velko-cli help NAME, velko-cli NAME --help).
std::string SubcommandHelp(const SubcommandRow& row);

}  // namespace velko::cli
