// The workbench program's command line and the check for a display, before the toolkit starts.

#include "start_arguments.h"

#include <filesystem>
#include <system_error>

#ifndef VELKO_VERSION
// This fallback applies only when the build defines no VELKO_VERSION of its own. VersionText()
// appends the macro to a std::string, so a definition from the build has to be something such as a
// quoted literal.
#define VELKO_VERSION "0.0.0"
#endif

namespace velko {

namespace {

constexpr const char* kProjectFile = "project.velko";

// The platform names that open their windows on an X or Wayland display.
bool NeedsDisplay(const std::string& platform) {
    // Anything after a colon is the platform's own options and does not count: "xcb:a=b" is
    // compared as "xcb". Without a colon find() gives npos and substr() keeps the whole text.
    const std::string name = platform.substr(0, platform.find(':'));
    // An empty name means that no platform was chosen, which is treated as needing a display. The
    // prefix test also takes in variants such as "wayland-egl".
    return name.empty() || name == "xcb" || name.starts_with("wayland");
}

}  // namespace

StartArguments ParseStartArguments(const std::vector<std::string>& arguments) {
    StartArguments result;
    bool help = false;
    bool version = false;
    bool optionsEnded = false;
    for (const std::string& argument : arguments) {
        if (argument.empty()) continue;  // a launcher's empty field names nothing
        // Only the first "--" ends the options. After it every option test is skipped, so "-x" or
        // even a second "--" is taken as a directory name.
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && (argument == "--help" || argument == "-h")) {
            help = true;
        } else if (!optionsEnded && argument == "--version") {
            version = true;
        } else if (!optionsEnded && argument.size() > 1 && argument.front() == '-') {
            // The first error is kept and later ones are ignored, but the loop goes on because a
            // later --help or --version still has to be seen. A lone "-" does not get here, since
            // its size is 1, and counts as a directory.
            if (result.error.empty())
                result.error = "velko: unknown option '" + argument + "' (see velko --help)";
        } else if (result.projectDir.empty()) {
            result.projectDir = argument;
        } else if (result.error.empty()) {
            result.error = "velko: one project directory only: '" + argument +
                           "' is one too many (see velko --help)";
        }
    }
    // These are decided after the loop so that position does not matter: {"--bogus", "-h"} gives
    // Help. Returning a fresh value drops any error or directory collected on the way.
    if (help) return {StartArguments::Action::Help, "", ""};
    if (version) return {StartArguments::Action::Version, "", ""};
    if (!result.error.empty()) result.action = StartArguments::Action::Error;
    return result;
}

std::string UsageText() {
    return "Usage: velko [DIR]\n"
           "       velko --help | --version\n"
           "\n"
           "Opens the workbench for static web sites on the project in DIR, the directory that\n"
           "holds its project.velko (a new project is offered when there is none). Without DIR it\n"
           "opens the project open last, or the one in the current directory.\n"
           "\n"
           "  -h, --help     print this help and exit\n"
           "      --version  print the version and exit\n"
           "\n"
           "Qt's own options, such as -platform offscreen, are taken as well. To generate, check\n"
           "or serve a site without a window, use velko-cli.\n";
}

std::string VersionText() {
    return std::string("velko ") + VELKO_VERSION + "\n";
}

std::string StartProjectDir(const std::string& given, const std::string& currentDir,
                            std::string& error) {
    namespace fs = std::filesystem;
    error.clear();
    fs::path path = fs::path(currentDir) / given;  // an absolute `given` replaces currentDir
    // The ".." parts are removed from the text alone, without following symbolic links:
    // "/home/u/site/../other/" becomes "/home/u/other/".
    path = path.lexically_normal();
    std::error_code code;
    // The overload with an error code reports a missing path through the status instead of
    // throwing, so the branches below can turn it into a message.
    const fs::file_status status = fs::status(path, code);
    if (fs::is_regular_file(status) && path.filename() == kProjectFile) {
        path = path.parent_path();
    } else if (!fs::is_directory(status)) {
        error = fs::exists(status)
                    ? "velko: '" + given + "' is not a directory: give the project's directory"
                    : "velko: cannot open '" + given + "': there is no such directory";
        return "";
    }
    // Normalizing keeps a final slash, so it is cut off here. The size test leaves the root
    // directory as "/" instead of emptying it, because an empty result means failure.
    std::string dir = path.string();
    while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    return dir;
}

std::string ChosenPlatform(const std::vector<std::string>& arguments,
                           const std::string& environmentValue) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") break;
        for (const std::string option : {"-platform", "--platform"}) {
            // The value is the following argument, hence the loop by index. When the option comes
            // last there is no value, and the result falls back to `environmentValue`.
            if (argument == option && i + 1 < arguments.size()) return arguments[i + 1];
            if (argument.starts_with(option + "=")) return argument.substr(option.size() + 1);
        }
    }
    return environmentValue;
}

std::string NoDisplayMessage(const DisplayEnvironment& environment) {
    // A list such as "wayland;xcb" is tried in order: one platform without a display will do.
    const std::string& platforms = environment.platform;
    bool displayNeeded = true;
    std::size_t from = 0;
    do {
        // For "wayland;xcb" the first round finds the separator at 7, takes "wayland" and goes on
        // from 8; the second finds none, takes "xcb" and ends the loop. An empty list still gets
        // one round, with an empty name.
        const std::size_t to = platforms.find(';', from);
        const std::string name =
            platforms.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (!NeedsDisplay(name)) displayNeeded = false;
        from = to == std::string::npos ? to : to + 1;
    } while (from != std::string::npos);
    if (!displayNeeded || !environment.display.empty() || !environment.waylandDisplay.empty())
        return "";
    return "velko: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set "
           "(start it in a desktop session; velko-cli works without a display)";
}

std::string WindowSystemFailedMessage(const std::string& reason) {
    return "velko: cannot open the window: " +
           (reason.empty() ? std::string("no window system could be reached") : reason) +
           " (check DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM; velko-cli works without a "
           "display)";
}

}  // namespace velko
