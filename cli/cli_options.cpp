#include "cli_options.h"

#include "subcommands.h"

namespace velko::cli {

namespace {

// Whether `arg` is the option `name`, alone or as "--name=VALUE".
bool IsOption(const std::string& arg, std::string_view name) {
    return arg.compare(0, name.size(), name) == 0 &&
           (arg.size() == name.size() || arg[name.size()] == '=');
}

// Takes the value of an option given as "--name VALUE" or "--name=VALUE". Returns false and
// sets `error` when the value is missing.
bool TakeValue(const std::vector<std::string>& args, size_t& i, std::string_view name,
               std::string& value, std::string& error) {
    const std::string& arg = args[i];
    if (arg.size() > name.size()) {
        value = arg.substr(name.size() + 1);
        return true;
    }
    if (i + 1 >= args.size()) {
        error = "option " + std::string(name) + " needs a value";
        return false;
    }
    value = args[++i];
    return true;
}

// The row's option that `arg` gives: a flag by its name alone, an option with a value also as
// "--name=VALUE".
const OptionRow* FindOption(const SubcommandRow& row, const std::string& arg) {
    for (const OptionRow& option : row.options) {
        if (option.valueName.empty() ? arg == option.name : IsOption(arg, option.name))
            return &option;
    }
    return nullptr;
}

// Takes `arg` as the row's operand; returns the reason it cannot be, or "".
std::string TakeOperand(const SubcommandRow& row, const std::string& arg, bool& haveOperand,
                        CliOptions& options) {
    const std::string name(row.name);
    switch (row.operands) {
        case Operands::None:
            return "unexpected argument for " + name + ": " + arg;
        case Operands::ProjectDir:
            if (haveOperand) return name + " takes one project directory, not also: " + arg;
            options.projectDir = arg;
            break;
        case Operands::NewDir:
            if (haveOperand) return name + " takes one directory, not also: " + arg;
            if (arg.empty()) return name + " needs a directory name, not an empty one";
            options.newDir = arg;
            break;
    }
    haveOperand = true;
    return "";
}

ParseResult ParseSubcommand(const SubcommandRow& row, const std::vector<std::string>& args) {
    ParseResult result;
    result.options.command = CommandKind::Subcommand;
    result.options.subcommand = &row;
    bool haveOperand = false;
    bool onlyOperands = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const OptionRow* option = onlyOperands ? nullptr : FindOption(row, arg);
        if (option != nullptr) {
            std::string value;
            if (!option->valueName.empty() &&
                !TakeValue(args, i, option->name, value, result.error))
                return result;
            result.error = option->apply(result.options, value);
        } else if (!onlyOperands && arg == "--" && row.operands != Operands::None) {
            onlyOperands = true;
        } else if (!onlyOperands && arg.size() > 1 && arg[0] == '-' &&
                   row.operands != Operands::None) {
            result.error = "unknown option for " + std::string(row.name) + ": " + arg;
        } else {
            result.error = TakeOperand(row, arg, haveOperand, result.options);
        }
        if (!result.error.empty()) return result;
    }
    if (row.finish != nullptr) result.error = row.finish(result.options);
    return result;
}

}  // namespace

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    ParseResult result;
    if (args.empty()) {
        result.error = "no command given";
        return result;
    }
    const std::string& first = args[0];
    const SubcommandRow* row = FindSubcommand(first);
    // "--help" anywhere before "--" asks for help: the subcommand's own after its name
    // ("generate --help"), else the whole page.
    for (const std::string& arg : args) {
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h") {
            result.options.command = CommandKind::Help;
            result.options.subcommand = row;
            return result;
        }
    }
    if (first == "help") {
        result.options.command = CommandKind::Help;
        if (args.size() > 2) {
            result.error = "help takes one command, not also: " + args[2];
        } else if (args.size() == 2) {
            result.options.subcommand = FindSubcommand(args[1]);
            if (result.options.subcommand == nullptr) result.error = "unknown command: " + args[1];
        }
        return result;
    }
    if (first == "--version") {
        if (args.size() > 1) {
            result.error = "--version takes no arguments";
        } else {
            result.options.command = CommandKind::Version;
        }
        return result;
    }
    if (row != nullptr) return ParseSubcommand(*row, args);
    result.error = "unknown command: " + first;
    return result;
}

}  // namespace velko::cli
