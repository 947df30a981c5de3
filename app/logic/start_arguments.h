#pragma once

// The workbench program's own command line: --help, --version and the project directory, and
// whether a window can be opened at all. Read before the toolkit starts, so that neither needs a
// display.

#include <string>
#include <vector>

namespace velko {

struct StartArguments {
    enum class Action {
        Run,      // open the window (on `projectDir` when one was given)
        Help,     // print UsageText() and exit 0
        Version,  // print VersionText() and exit 0
        Error,    // print `error` and exit 2
    };
    Action action = Action::Run;
    std::string projectDir;  // the directory argument as given, "" when none
    std::string error;       // one line naming the wrong argument
};

// The arguments after the program name. --help (or -h) wins over everything, then --version;
// "--" ends the options; one further argument is the project directory. An unknown option or a
// second directory is an error. Options of the toolkit (such as -platform offscreen) must have
// been taken out before; a first call before the toolkit starts only looks for Help and Version.
StartArguments ParseStartArguments(const std::vector<std::string>& arguments);

// What `velko --help` prints, ending in a line break.
std::string UsageText();
// What `velko --version` prints: "velko " and the version that velko-cli --version shows.
std::string VersionText();

// The project directory to open for the argument `given`, relative to `currentDir`: absolute,
// without "." or ".." parts and without a final "/". A project file ("project.velko") stands for
// its directory. On failure the result is empty and `error` holds one line naming the argument
// (missing, a file that is no project file).
std::string StartProjectDir(const std::string& given, const std::string& currentDir,
                            std::string& error);

// What the process would open its window on. `platform` is the toolkit's platform as chosen by
// QT_QPA_PLATFORM or -platform ("" when neither), `display` and `waylandDisplay` the values of
// DISPLAY and WAYLAND_DISPLAY.
struct DisplayEnvironment {
    std::string platform;
    std::string display;
    std::string waylandDisplay;
};
// The platform named by `-platform NAME` (or -platform=NAME) among the arguments, else
// `environmentValue` (QT_QPA_PLATFORM).
std::string ChosenPlatform(const std::vector<std::string>& arguments,
                           const std::string& environmentValue);
// "" when a window can be tried; else the one line to print: no platform without a display was
// chosen (offscreen, vnc, ...), and neither DISPLAY nor WAYLAND_DISPLAY is set.
std::string NoDisplayMessage(const DisplayEnvironment& environment);
// The line to print when the toolkit could not open its platform after all; `reason` is what the
// toolkit said about it ("" when it said nothing that helps).
std::string WindowSystemFailedMessage(const std::string& reason);

}  // namespace velko
