/*
 * Holds the command table of velko-cli and builds every usage and help text from it. An option's
 * apply function writes into a CliOptions and returns "" or the reason the value is wrong, so
 * errors travel as text and not as exceptions. Conflicts between two options show up while they
 * are applied, whereas a missing part can only be found by finish, once the whole line is read.
 * The text functions walk the same rows in table order, which makes that order the order of the
 * help page.
 */
#include "subcommands.h"

#include "cli_commands.h"

namespace velko::cli {

namespace {

// A port number 0 .. 65535 written in decimal digits only.
bool ParsePort(const std::string& text, int& port) {
    // Five digits give at most 99999, so the sum below cannot overflow an int. The limit counts
    // characters, not value: "00080" gives 80, but "000080" is refused.
    if (text.empty() || text.size() > 5) return false;
    int value = 0;
    for (const char c : text) {
        // Signs and spaces are refused too, so "-1", "+80" and " 80" all fail here.
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    // Catches the five-digit numbers above the range, such as 70000. Each failing path returns
    // before `port` is written, so the caller keeps its earlier value.
    if (value > 65535) return false;
    port = value;
    return true;
}

// A flag option: sets `flag`.
template <bool CliOptions::*flag>
std::string SetFlag(CliOptions& options, const std::string&) {
    // The member is a template argument because OptionRow::apply is a plain function pointer and
    // can carry no state: each flag gets its own instantiation. Giving a flag twice changes
    // nothing.
    options.*flag = true;
    return "";
}

// Shared by --cms and --simple. projectKindGiven is needed beside projectKind, because the kind
// alone cannot tell a choice from its initial value; FinishNew reads it as well.
std::string SetProjectKind(CliOptions& options, ProjectKind kind) {
    // Repeating the same option is accepted. After --cms, a --simple returns the message and
    // leaves the first choice in place.
    if (options.projectKindGiven && options.projectKind != kind)
        return "new takes either --cms or --simple, not both";
    options.projectKind = kind;
    options.projectKindGiven = true;
    return "";
}

// The same rule as for the project kind: --log --log passes, --log --quiet is refused in either
// order. The rows of generate and serve both use it.
std::string SetOutput(CliOptions& options, OutputMode mode) {
    if (options.outputGiven && options.output != mode) return "either --log or --quiet, not both";
    options.output = mode;
    options.outputGiven = true;
    return "";
}

// Runs after the parsing because the kind and the directory may come in either order. The kind is
// tested first, so a bare "new" reports the missing option and not the missing directory.
std::string FinishNew(const CliOptions& options) {
    if (!options.projectKindGiven) return "new needs --cms or --simple";
    if (options.newDir.empty()) return "new needs the directory of the new project";
    return "";
}

// The help's columns: a subcommand's name in the first, its text from kTextColumn on.
constexpr std::size_t kTextColumn = 13;

// Appends `lines`, the first after `firstPrefix`, the others after `restPrefix`.
void AppendIndented(std::string& out, std::string_view lines, std::string_view firstPrefix,
                    std::string_view restPrefix) {
    // Empty `lines` append nothing at all, not even `firstPrefix`.
    std::string_view prefix = firstPrefix;
    for (std::size_t start = 0; start < lines.size();) {
        std::size_t end = lines.find('\n', start);
        // The last line needs no newline of its own: it ends at the end of the text, and the next
        // start, one past that, ends the loop. A text that does end in a newline gets no extra
        // blank line, since start then equals the size.
        if (end == std::string_view::npos) end = lines.size();
        out += prefix;
        out += lines.substr(start, end - start);
        out += '\n';
        prefix = restPrefix;
        start = end + 1;
    }
}

// Leaves out the "usage: " label and the newline, which UsageText and SubcommandHelp add in their
// own ways. A row with an empty usage gets no trailing space.
std::string UsageLine(const SubcommandRow& row) {
    std::string line = "velko-cli ";
    line += row.name;
    if (!row.usage.empty()) {
        line += ' ';
        line += row.usage;
    }
    return line;
}

}  // namespace

// The table is built on the first call and lives until the program ends, so references and
// pointers to its rows stay valid. The string_views in it point to string literals, which is what
// lets the rows hold views; a text built at run time would need an owner that lives as long.
const std::vector<SubcommandRow>& Subcommands() {
    // The values are positional: name, usage, description, operands, options, finish, run. finish
    // is null in every row but new, so it has to be tested before a call.
    static const std::vector<SubcommandRow> rows = {
        {"generate",
         "[PROJECT_DIR] [--incremental] [--log|--quiet] [--strict] [--check] [--no-wait]",
         "Generates the site of the project in PROJECT_DIR (default: the current\n"
         "directory, which must hold project.velko) exactly as the workbench's F5 does.\n"
         "Prints one summary line on stdout, e.g.\n"
         "  12 pages written, 3 unchanged, 1 removed; 0 warnings; 0.48 s\n"
         "and a progress bar on a terminal's stderr. Every problem the run meets that\n"
         "does not stop it (a missing template or node file, an error a built-in\n"
         "function wrote into a page) is a warning on stderr naming the file:\n"
         "  velko-cli: warning: FILE[:LINE]: what is wrong\n"
         "A closed standard output (velko-cli generate | head) stops the printing,\n"
         "not the run: the site is generated completely and the exit status is the\n"
         "run's. Any other failed write to stdout (a full disk) gives 1.",
         Operands::ProjectDir,
         {{"--incremental", "",
           "--incremental  compute only the pages whose inputs changed since the\n"
           "          last run and remove output files that no page or copied file\n"
           "          produces any more; the output is what a full run into a new\n"
           "          directory writes, the log shows only what was done",
           SetFlag<&CliOptions::incremental>},
          {"--log", "", "--log     print every log line of the run instead of the summary",
           [](CliOptions& o, const std::string&) { return SetOutput(o, OutputMode::Log); }},
          {"--quiet", "", "--quiet   print only warnings and errors (no summary)",
           [](CliOptions& o, const std::string&) { return SetOutput(o, OutputMode::Quiet); }},
          {"--strict", "", "--strict  exit 1 when the run gave any warning",
           SetFlag<&CliOptions::strict>},
          {"--check", "", "--check   check the links of the site afterwards, as check does",
           SetFlag<&CliOptions::checkLinks>},
          {"--no-wait", "",
           "--no-wait  fail (exit 1) when another velko-cli or the workbench is\n"
           "          writing the project, instead of waiting for it",
           SetFlag<&CliOptions::noWait>}},
         nullptr,
         RunGenerate},
        {"check",
         "[PROJECT_DIR] [--external]",
         "Checks the site that generate wrote for PROJECT_DIR (its output_dir): every\n"
         "href and src must name a file of the output directory and every #fragment\n"
         "an id or name in its page. Prints each broken link as\n"
         "page.html:LINE: broken link \"x\" (no such file) or (no such anchor), then\n"
         "a summary. Exits 0 when no link is broken, 1 otherwise.",
         Operands::ProjectDir,
         {{"--external", "", "--external  also list the external links (never fetched)",
           SetFlag<&CliOptions::externalLinks>}},
         nullptr,
         RunCheck},
        {"serve",
         "[PROJECT_DIR] [--port N] [--open] [--log|--quiet] [--strict]",
         "Generates the site of PROJECT_DIR as generate does and serves its output\n"
         "directory on http://127.0.0.1:1313/ (or the first free port after it; the\n"
         "address is printed; a port given with --port must be free). Saving a file\n"
         "the site is made of runs Generate again (incremental, as generate\n"
         "--incremental) and makes the open pages reload; while a run has failed, the\n"
         "pages show its error in a banner. Each run prints one line, e.g.\n"
         "  generation 2: 1 page written, 11 unchanged, 0 removed; 0 warnings; 0.02 s\n"
         "and its warnings on stderr, as generate does. A closed standard output\n"
         "ends the printing, not serve. Files on disk stay exactly as generate writes\n"
         "them. Only requests for 127.0.0.1:PORT or localhost:PORT are answered.\n"
         "Ctrl+C stops it.",
         Operands::ProjectDir,
         {{"--port", "N", "--port N  the port to listen on (0: any free port); busy is an error",
           [](CliOptions& o, const std::string& value) {
               // Set before the value is parsed, so it records that the option was present even
               // when its value is refused.
               o.portGiven = true;
               // Both returns must have the same type, as the lambda's return type is deduced: a
               // plain "" here would clash with the std::string of the next line.
               if (ParsePort(value, o.port)) return std::string();
               return "--port needs a port number from 0 to 65535, not: " + value;
           }},
          {"--open", "",
           "--open    start the browser (app_internet of velko.config, else xdg-open)\n"
           "          on the home page",
           SetFlag<&CliOptions::open>},
          {"--log", "", "--log     print every log line of each run instead of its summary",
           [](CliOptions& o, const std::string&) { return SetOutput(o, OutputMode::Log); }},
          {"--quiet", "", "--quiet   print only the address, warnings and errors (no line per run)",
           [](CliOptions& o, const std::string&) { return SetOutput(o, OutputMode::Quiet); }},
          {"--strict", "",
           "--strict  a run with warnings fails: its pages show the banner, and serve\n"
           "          exits 1 when stopped after such a run",
           SetFlag<&CliOptions::strict>}},
         nullptr,
         RunServe},
        {"markdown",
         "[--page NAME] [--class CLASS]",
         "Converts Velko Markdown read from stdin to HTML on stdout.",
         Operands::None,
         {{"--page", "NAME",
           "--page NAME    page name used for heading anchors (default index.source)",
           [](CliOptions& o, const std::string& value) {
               // Any text is taken without a check, and a repeated --page replaces the earlier
               // name.
               o.pageName = value;
               return std::string();
           }},
          {"--class", "CLASS",
           "--class CLASS  base CSS class of the generated elements (default velko_md)",
           [](CliOptions& o, const std::string& value) {
               // Unchecked like the page name; the last --class wins.
               o.classBase = value;
               return std::string();
           }}},
         nullptr,
         RunMarkdown},
        {"new",
         "--cms|--simple DIR",
         "Creates a project in DIR (created when missing) with its default files:",
         Operands::NewDir,
         {{"--cms", "",
           "--cms     a CMS project: template, stylesheet, head and menu fragments,\n"
           "          three pages and the icon the template links (website/images/)",
           [](CliOptions& o, const std::string&) { return SetProjectKind(o, ProjectKind::Cms); }},
          {"--simple", "",
           "--simple  a simple project: preferences.list and a tree of one page,\n"
           "          index.html, which you write (new writes no page)",
           [](CliOptions& o, const std::string&) {
               return SetProjectKind(o, ProjectKind::Simple);
           }}},
         FinishNew,
         RunNew},
    };
    return rows;
}

// The match is exact and case-sensitive: "gen" and "Check" find nothing. "help" has no row either,
// so it gives null and must be handled apart from the table. The pointer leads into the static
// table and must not be freed.
const SubcommandRow* FindSubcommand(std::string_view name) {
    for (const SubcommandRow& row : Subcommands())
        if (row.name == name) return &row;
    return nullptr;
}

std::string UsageText() {
    std::string text;
    // Only the first line carries the label; the later prefix is seven spaces, the width of
    // "usage: ", so that all commands line up.
    std::string_view prefix = "usage: ";
    for (const SubcommandRow& row : Subcommands()) {
        text += prefix;
        text += UsageLine(row);
        text += '\n';
        prefix = "       ";
    }
    // These lines are written by hand because help and --version have no row.
    text += "       velko-cli help [COMMAND]\n";
    text += "       velko-cli --help | --version\n";
    return text;
}

std::string HelpText() {
    std::string text = "velko-cli: generates a Velko web site project without the workbench.\n\n";
    text += UsageText();
    text += "\ncommands:\n";
    for (const SubcommandRow& row : Subcommands()) {
        // Continuation lines and option lines all start with this blank column, below the
        // description and not below the name.
        const std::string column(kTextColumn, ' ');
        std::string first = "  ";
        first += row.name;
        // Pads the indented name to the text column: "  generate" has 10 characters and gets 3
        // spaces. resize would also cut a longer one, so a name may have at most 10 characters if
        // a space is to remain before the text.
        first.resize(kTextColumn, ' ');
        AppendIndented(text, row.description, first, column);
        for (const OptionRow& option : row.options)
            AppendIndented(text, option.help, column, column);
    }
    // The help entry is aligned by hand to 13 characters, so it has to change together with
    // kTextColumn.
    text +=
        "  help       Prints the help of COMMAND (velko-cli COMMAND --help does too), or this\n"
        "             page.\n"
        "\n"
        "The configuration (velko.config) is found as the workbench finds it: in the directory\n"
        "velko-cli was started in, else in $XDG_CONFIG_HOME/Velko/, else in $HOME/.config/Velko/.\n"
        "velko-cli reads it but never creates or writes it.\n"
        "\n"
        "environment:\n"
        "  SOURCE_DATE_EPOCH  generation time in seconds since 1970 (for reproducible output)\n"
        "  LC_ALL, LC_TIME, LC_NUMERIC  date, time and number formats of the generated pages\n"
        "\n"
        "exit status: 0 success, 1 the command failed (--strict: also warnings), 2 wrong usage.\n";
    return text;
}

// Uses the same row texts as HelpText but with other prefixes: the description starts at the
// margin and the options are indented by two.
std::string SubcommandHelp(const SubcommandRow& row) {
    std::string text = "usage: " + UsageLine(row) + "\n\n";
    AppendIndented(text, row.description, "", "");
    // A row without options gets no empty "options:" heading.
    if (!row.options.empty()) {
        text += "\noptions:\n";
        for (const OptionRow& option : row.options) AppendIndented(text, option.help, "  ", "  ");
    }
    text += "\nvelko-cli --help describes every command.\n";
    return text;
}

}  // namespace velko::cli
