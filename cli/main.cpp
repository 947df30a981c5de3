// velko-cli: the headless front of Velko. Parses the command line and runs one subcommand.

#include <clocale>
#include <csignal>
#include <exception>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_options.h"
#include "cli_output.h"
#include "huge_pages.h"
#include "subcommands.h"
#include "velko_error.h"

namespace velko::cli {

void PrintError(const std::string& message) {
    WriteAllStderr("velko-cli: error: " + message + "\n");
}

}  // namespace velko::cli

int main(int argc, char** argv) {
    using namespace velko::cli;
    velko::StartWithHugePages(argv);
    // Dates, times and numbers in generated pages follow the user's locale.
    std::setlocale(LC_ALL, "");
    // A closed pipe on stdout is reported as a write error rather than killing the process.
    std::signal(SIGPIPE, SIG_IGN);

    const ParseResult parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.error.empty()) {
        WriteAllStderr("velko-cli: " + parsed.error + "\n" + UsageText());
        return 2;
    }
    const CliOptions& options = parsed.options;
    try {
        switch (options.command) {
            case CommandKind::Help:
                WriteAllStdout(options.subcommand != nullptr ? SubcommandHelp(*options.subcommand)
                                                             : HelpText());
                return 0;
            case CommandKind::Version:
                WriteAllStdout(std::string("velko-cli ") + VELKO_VERSION + "\n");
                return 0;
            case CommandKind::Subcommand:
                return options.subcommand->run(options);
        }
    } catch (const velko::VelkoError& error) {
        PrintError(error.what());
        return 1;
    } catch (const std::exception& error) {
        PrintError(error.what());
        return 1;
    }
    return 0;
}
