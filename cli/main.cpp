// velko-cli: the headless front of Velko. Parses the command line and runs one subcommand.

#include <sys/stat.h>

#include <clocale>
#include <csignal>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cli_commands.h"
#include "cli_options.h"
#include "cli_output.h"
#include "huge_pages.h"
#include "page_tree.h"
#include "subcommands.h"
#include "velko_error.h"

namespace velko::cli {

void PrintError(const std::string& message) {
    WriteAllStderr("velko-cli: error: " + message + "\n");
}

}  // namespace velko::cli

namespace {

// Whether the command is a run over a site large enough for a heap in huge pages to pay for
// starting again (a few milliseconds): generate or serve of a tree of some 3,000 nodes or more.
bool WantsHugePages(const velko::cli::ParseResult& parsed) {
    constexpr long long kLargeTreeBytes = 64 * 1024;
    if (!parsed.error.empty() || parsed.options.command != velko::cli::CommandKind::Subcommand)
        return false;
    const std::string_view name = parsed.options.subcommand->name;
    if (name != "generate" && name != "serve") return false;
    struct stat info;
    return ::stat(velko::ProjectFilePath(parsed.options.projectDir).c_str(), &info) == 0 &&
           info.st_size >= kLargeTreeBytes;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace velko::cli;
    const ParseResult parsed = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    velko::StartWithHugePages(argv, WantsHugePages(parsed));
    // Dates, times and numbers in generated pages follow the user's locale.
    std::setlocale(LC_ALL, "");
    // A closed pipe on stdout is reported as a write error rather than killing the process.
    std::signal(SIGPIPE, SIG_IGN);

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
