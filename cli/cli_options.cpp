/*
 * Turns the argument list into options or an error text, and holds the usage and help texts.
 * ParseCommandLine looks for a help request first, then picks a parser by the first word; that
 * parser walks the remaining arguments and returns at the first one it rejects. Failure shows only
 * as a non-empty `error`: options stored before it stay in the result, so test `error` before
 * using them. Directories are handled as plain text here, without a look at the disk.
 */
#include "cli_options.h"

namespace velko::cli {

const char* const kUsage =
    "usage: velko-cli generate [PROJECT_DIR] [--incremental] [--quiet] [--check] [--no-wait]\n"
    "       velko-cli check [PROJECT_DIR] [--external]\n"
    "       velko-cli serve [PROJECT_DIR] [--port N] [--open] [--quiet]\n"
    "       velko-cli markdown [--page NAME] [--class CLASS]\n"
    "       velko-cli new --cms|--simple DIR\n"
    "       velko-cli --help | --version\n";

// Defined after kUsage in this file, so kUsage is set when the help text is put together.
const std::string kHelp =
    std::string("velko-cli: generates a Velko web site project without the workbench.\n\n") +
    kUsage +
    "\n"
    "commands:\n"
    "  generate   Generates the site of the project in PROJECT_DIR (default: the current\n"
    "             directory, which must hold project.velko) exactly as the workbench's F5 does.\n"
    "             Every log line goes to stdout; a progress bar goes to stderr on a terminal.\n"
    "             --incremental  compute only the pages whose inputs changed since the\n"
    "                       last run and remove output files that no page or copied file\n"
    "                       produces any more; the output is what a full run into a new\n"
    "                       directory writes, the log shows only what was done\n"
    "             --quiet   print no log lines\n"
    "             --check   check the links of the site afterwards, as check does\n"
    "             --no-wait  fail (exit 1) when another velko-cli or the workbench is\n"
    "                       writing the project, instead of waiting for it\n"
    "             A closed standard output (velko-cli generate | head) stops the log lines,\n"
    "             not the run: the site is generated completely and the exit status is the\n"
    "             run's. Any other failed write of the log (a full disk) gives 1.\n"
    "  check      Checks the site that generate wrote for PROJECT_DIR (its output_dir): every\n"
    "             href and src must name a file of the output directory and every #fragment\n"
    "             an id or name in its page. Prints each broken link as\n"
    "             page.html:LINE: broken link \"x\" (no such file) or (no such anchor), then\n"
    "             a summary. Exits 0 when no link is broken, 1 otherwise.\n"
    "             --external  also list the external links (never fetched)\n"
    "  serve      Generates the site of PROJECT_DIR as generate does and serves its output\n"
    "             directory on http://127.0.0.1:1313/ (or the first free port after it; the\n"
    "             address is printed). Saving a file the site is made of runs Generate again\n"
    "             (incremental, as generate --incremental)\n"
    "             and makes the open pages reload; while a run has failed, the pages show its\n"
    "             error in a banner. Files on disk stay exactly as generate writes them.\n"
    "             Only requests for 127.0.0.1:PORT or localhost:PORT are answered.\n"
    "             Ctrl+C stops it.\n"
    "             --port N  the first port to try (0: any free port)\n"
    "             --open    start the browser (app_internet of velko.config, else xdg-open)\n"
    "                       on the home page\n"
    "             --quiet   print no log lines, only one summary line per run and errors\n"
    "  markdown   Converts Velko Markdown read from stdin to HTML on stdout.\n"
    "             --page NAME    page name used for heading anchors (default index.source)\n"
    "             --class CLASS  base CSS class of the generated elements (default velko_md)\n"
    "  new        Creates a project in DIR (created when missing) with its default files:\n"
    "             --cms     a CMS project: template, stylesheet, head and menu fragments and\n"
    "                       three pages\n"
    "             --simple  a simple project: preferences and one HTML page\n"
    "\n"
    "The configuration (velko.config) is found as the workbench finds it: in the directory\n"
    "velko-cli was started in, else in $XDG_CONFIG_HOME/Velko/, else in $HOME/.config/Velko/.\n"
    "velko-cli reads it but never creates or writes it.\n"
    "\n"
    "environment:\n"
    "  SOURCE_DATE_EPOCH  generation time in seconds since 1970 (for reproducible output)\n"
    "  LC_ALL, LC_TIME, LC_NUMERIC  date, time and number formats of the generated pages\n"
    "\n"
    "exit status: 0 success, 1 the command failed, 2 wrong usage.\n";

namespace {

// Takes the value of an option given as "--name VALUE" or "--name=VALUE". Returns false and
// sets `error` when the value is missing.
bool TakeValue(const std::vector<std::string>& args, size_t& i, const std::string& name,
               std::string& value, std::string& error) {
    // For "--port=80" the name is 6 characters long, arg[6] is '=' and the value is "80".
    // "--port=" succeeds with an empty value, which is left to the caller to judge. The size test
    // comes first so that the index stays inside the argument.
    const std::string& arg = args[i];
    if (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
        arg[name.size()] == '=') {
        value = arg.substr(name.size() + 1);
        return true;
    }
    // Here the argument is taken to be the bare option name without a check, so callers test
    // IsOption first.
    if (i + 1 >= args.size()) {
        error = "option " + name + " needs a value";
        return false;
    }
    // Moves the caller's index onto the value, so that its loop does not read the value again as
    // an argument. The value is taken whatever it looks like: "--page --class" makes "--class" the
    // page name.
    value = args[++i];
    return true;
}

// Accepts the bare name or the name followed by '='. The test for '=' keeps a longer word such as
// "--portable" from passing as "--port".
bool IsOption(const std::string& arg, const std::string& name) {
    return arg == name || (arg.size() > name.size() && arg.compare(0, name.size(), name) == 0 &&
                           arg[name.size()] == '=');
}

// A port number 0 .. 65535 written in decimal digits only.
bool ParsePort(const std::string& text, int& port) {
    // Five digits give at most 99999, so `value` cannot overflow an int. The limit also refuses
    // leading zeros beyond that length: "00080" is 80, "000080" is rejected.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    if (value > 65535) return false;
    // Written only on success, so a rejected text leaves the caller's port as it was.
    port = value;
    return true;
}

// generate, serve and check: a project directory and options; generate also takes --check,
// serve --port and --open, check --external.
ParseResult ParseProjectCommand(const std::vector<std::string>& args, CommandKind kind) {
    // The order of the branches below matters: first the options this command knows, then anything
    // else that looks like an option, then the directory. An option of another command therefore
    // ends as unknown: "check --port 80" fails at "--port".
    ParseResult result;
    result.options.command = kind;
    const std::string& name = args[0];
    const bool serve = kind == CommandKind::Serve;
    const bool check = kind == CommandKind::Check;
    bool haveDir = false;
    bool onlyOperands = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything after the first "--" is an operand, so a directory whose name starts with '-'
        // can be given. A second "--" is then itself taken as the directory.
        if (!onlyOperands && arg == "--") {
            onlyOperands = true;
        } else if (!onlyOperands && !check && arg == "--quiet") {
            result.options.quiet = true;
        } else if (!onlyOperands && kind == CommandKind::Generate && arg == "--check") {
            result.options.checkLinks = true;
        } else if (!onlyOperands && check && arg == "--external") {
            result.options.externalLinks = true;
        } else if (!onlyOperands && kind == CommandKind::Generate && arg == "--incremental") {
            result.options.incremental = true;
        } else if (!onlyOperands && kind == CommandKind::Generate && arg == "--no-wait") {
            result.options.noWait = true;
        } else if (!onlyOperands && serve && arg == "--open") {
            result.options.open = true;
        } else if (!onlyOperands && serve && IsOption(arg, "--port")) {
            std::string value;
            if (!TakeValue(args, i, "--port", value, result.error)) return result;
            // An empty value from "--port=" is refused here, since TakeValue lets it through.
            if (!ParsePort(value, result.options.port)) {
                result.error = "--port needs a port number from 0 to 65535, not: " + value;
                return result;
            }
        } else if (!onlyOperands && arg.size() > 1 && arg[0] == '-') {
            // Only arguments longer than one character get here; a lone "-" goes on to the
            // branches below and counts as a directory.
            result.error = "unknown option for " + name + ": " + arg;
            return result;
        } else if (haveDir) {
            // `haveDir` is needed because projectDir starts as ".", so its content cannot tell
            // whether a directory was given.
            result.error = name + " takes one project directory, not also: " + arg;
            return result;
        } else {
            // An empty argument is stored too and uses up the one directory; AbsoluteProjectDir
            // later resolves it to the start directory.
            result.options.projectDir = arg;
            haveDir = true;
        }
    }
    return result;
}

// Takes no operands, so "--" is an unexpected argument here as well. When an option is repeated,
// the last value wins.
ParseResult ParseMarkdown(const std::vector<std::string>& args) {
    ParseResult result;
    result.options.command = CommandKind::Markdown;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (IsOption(arg, "--page")) {
            // The value goes straight into the options, so "--page=" replaces the default name
            // with an empty one.
            if (!TakeValue(args, i, "--page", result.options.pageName, result.error)) return result;
        } else if (IsOption(arg, "--class")) {
            if (!TakeValue(args, i, "--class", result.options.classBase, result.error))
                return result;
        } else {
            result.error = "unexpected argument for markdown: " + arg;
            return result;
        }
    }
    return result;
}

// The kind and the directory may come in either order, and both are required, so their absence can
// only be judged after the loop.
ParseResult ParseNew(const std::vector<std::string>& args) {
    ParseResult result;
    result.options.command = CommandKind::New;
    bool haveKind = false;
    bool haveDir = false;
    bool onlyOperands = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!onlyOperands && arg == "--") {
            onlyOperands = true;
        } else if (!onlyOperands && (arg == "--cms" || arg == "--simple")) {
            const ProjectKind kind = arg == "--cms" ? ProjectKind::Cms : ProjectKind::Simple;
            // Repeating the same kind is accepted; only "--cms --simple" or the reverse fails.
            // Without `haveKind`, a single --simple would be compared with the default Cms and
            // refused.
            if (haveKind && kind != result.options.projectKind) {
                result.error = "new takes either --cms or --simple, not both";
                return result;
            }
            result.options.projectKind = kind;
            haveKind = true;
        } else if (!onlyOperands && arg.size() > 1 && arg[0] == '-') {
            result.error = "unknown option for new: " + arg;
            return result;
        } else if (haveDir) {
            result.error = "new takes one directory, not also: " + arg;
            return result;
        } else if (arg.empty()) {
            // Unlike the project commands, which accept an empty directory argument, this one has
            // no default to fall back on.
            result.error = "new needs a directory name, not an empty one";
            return result;
        } else {
            result.options.newDir = arg;
            haveDir = true;
        }
    }
    // When both are missing, only the missing kind is reported.
    if (!haveKind) {
        result.error = "new needs --cms or --simple";
    } else if (!haveDir) {
        result.error = "new needs the directory of the new project";
    }
    return result;
}

}  // namespace

// `args` starts with the command word, not with the program's name.
ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    if (args.empty()) {
        result.error = "no command given";
        return result;
    }
    // "--help" anywhere before "--" asks for help, also after a command ("generate --help").
    for (const std::string& arg : args) {
        // Stopping at "--" lets "new --cms -- --help" name a directory "--help". Before it, help
        // wins over every error and even over an option's value: "markdown --page --help" asks for
        // help, while "--page=--help" sets the name.
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            result.options.command = CommandKind::Help;
            return result;
        }
    }
    const std::string& first = args[0];
    // The bare word counts only when it stands alone; "help generate" ends as an unknown command.
    if (first == "help" && args.size() == 1) {
        result.options.command = CommandKind::Help;
        return result;
    }
    // Recognised only as the first argument; after a command, that command's parser rejects it.
    if (first == "--version") {
        if (args.size() > 1) {
            result.error = "--version takes no arguments";
        } else {
            result.options.command = CommandKind::Version;
        }
        return result;
    }
    // The parsers get the whole list, command word included, and so start at index 1;
    // ParseProjectCommand also uses args[0] to name the command in its messages.
    if (first == "generate") return ParseProjectCommand(args, CommandKind::Generate);
    if (first == "serve") return ParseProjectCommand(args, CommandKind::Serve);
    if (first == "check") return ParseProjectCommand(args, CommandKind::Check);
    if (first == "markdown") return ParseMarkdown(args);
    if (first == "new") return ParseNew(args);
    result.error = "unknown command: " + first;
    return result;
}

}  // namespace velko::cli
