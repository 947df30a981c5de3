// The workbench program's command line, the project directory it names and the display check.

#include "start_arguments.h"

#include <gtest/gtest.h>

#include "fake_view.h"
#include "sandbox.h"
#include "workbench.h"

using namespace velko;
using namespace velko::testing;

namespace {

using Action = StartArguments::Action;

}  // namespace

// Help and Version beat errors and directories wherever they stand: "--bogus", "-h" gives Help,
// and "x", "y", "--version" gives Version with directory and error both empty. Between the two,
// Help wins even when it comes second. After "--" a word is taken as a directory, so "--",
// "--help" runs in "--help".
TEST(StartArgumentsTest, HelpAndVersionWinThenOneDirectory) {
    const struct {
        std::vector<std::string> arguments;
        Action action;
        // An Error row still expects the first directory seen: "site" beside the unknown option,
        // "a" when "b" is one too many.
        std::string dir, error;
    } cases[] = {
        {{}, Action::Run, "", ""},
        {{"site"}, Action::Run, "site", ""},
        {{"", "site", ""}, Action::Run, "site", ""},
        {{"--", "--help"}, Action::Run, "--help", ""},
        {{"-"}, Action::Run, "-", ""},
        {{"--bogus", "-h"}, Action::Help, "", ""},
        {{"site", "--version", "--help"}, Action::Help, "", ""},
        {{"x", "y", "--version"}, Action::Version, "", ""},
        {{"--bogus", "site"},
         Action::Error,
         "site",
         "velko: unknown option '--bogus' (see velko --help)"},
        {{"a", "b"},
         Action::Error,
         "a",
         "velko: one project directory only: 'b' is one too many (see velko --help)"},
    };
    for (const auto& c : cases) {
        const StartArguments got = ParseStartArguments(c.arguments);
        // front() on an empty vector is undefined, so the row without arguments needs a label of
        // its own.
        const std::string name = c.arguments.empty() ? "(none)" : c.arguments.front();
        ASSERT_EQ(got.action, c.action) << name;
        ASSERT_EQ(got.projectDir, c.dir) << name;
        ASSERT_EQ(got.error, c.error) << name;
    }
    ASSERT_EQ(VersionText(), std::string("velko ") + VELKO_VERSION + "\n");
    ASSERT_TRUE(UsageText().starts_with("Usage: velko [DIR]\n"));
}

TEST(StartArgumentsTest, ProjectDirectoryIsMadeAbsoluteAndCheckedBeforeTheWindow) {
    Sandbox box;
    const std::string site = box.Project("my site", "index.html\n");
    Sandbox::Write(box.Path("notes.txt"), "x\n");
    const struct {
        // dir is the expected return value; it is empty exactly in the rows that expect an error.
        std::string given, dir, error;
    } cases[] = {
        {"my site", site, ""},
        {"./my site/../my site/", site, ""},
        {site + "/project.velko", site, ""},
        {"my site/project.velko", site, ""},
        {"/", "/", ""},
        {"notes.txt", "", "velko: 'notes.txt' is not a directory: give the project's directory"},
        {"gone", "", "velko: cannot open 'gone': there is no such directory"},
    };
    for (const auto& c : cases) {
        // Starting from a non-empty text makes the rows without an error prove that
        // StartProjectDir clears it.
        std::string error = "stale";
        // Relative names are resolved against the root passed in, since the sandbox leaves the
        // working directory alone until Env() is called.
        ASSERT_EQ(StartProjectDir(c.given, box.Root(), error), c.dir) << c.given;
        ASSERT_EQ(error, c.error) << c.given;
    }
}

// The directory given opens instead of velko.config's proj_dir and is kept as the last project.
TEST(StartArgumentsTest, StartProjectOpensAndIsKeptAsTheLastProject) {
    Sandbox box;
    const std::string last = box.Project("last", "index.html\n");
    const std::string given = box.Project("given", "index.html\n");
    Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + last + "\n");
    FakeView view;
    FakeInteraction ask;
    Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
    // The start project has to be set before FormCreate, after which the project is expected to be
    // open.
    wb.SetStartProject(given);
    wb.FormCreate();
    ASSERT_EQ(wb.ProjectDir(), given);
    ASSERT_EQ(view.caption, "Velko - Project: " + given);
    ASSERT_EQ(ask.directoryRequests, 0);
    ASSERT_TRUE(wb.FormClose());
    // FormClose has written the configuration; proj_dir must be its first line, and whatever
    // follows it is left open.
    ASSERT_TRUE(
        Sandbox::Read(box.ConfigDir() + "velko.config").starts_with("proj_dir=" + given + "\n"));
}

TEST(StartArgumentsTest, NoDisplayIsSaidBeforeTheToolkitAborts) {
    const std::string noDisplay =
        "velko: no display to open the window on: neither DISPLAY nor WAYLAND_DISPLAY is set "
        "(start it in a desktop session; velko-cli works without a display)";
    const struct {
        DisplayEnvironment environment;
        bool refused;
    } cases[] = {
        {{"", "", ""}, true},
        {{"xcb", "", ""}, true},
        {{"wayland;xcb", "", ""}, true},
        {{"wayland-egl", "", ""}, true},
        {{"", ":0", ""}, false},
        {{"", "", "wayland-0"}, false},
        {{"xcb", ":1", ""}, false},
        {{"offscreen", "", ""}, false},
        {{"vnc:size=800x600", "", ""}, false},
        {{"wayland;offscreen", "", ""}, false},
    };
    for (const auto& c : cases) {
        // A list passes when one of its entries needs no display, as in "wayland;offscreen", while
        // "wayland;xcb" is refused. "wayland-egl" is refused like wayland, and the part after the
        // colon in "vnc:size=800x600" does no harm.
        ASSERT_EQ(NoDisplayMessage(c.environment), c.refused ? noDisplay : "")
            << c.environment.platform << "|" << c.environment.display;
    }
    // The command line beats the second argument, with one dash or two. An option behind "--" or
    // one without a value does not count, so the second argument is returned then.
    ASSERT_EQ(ChosenPlatform({"-platform", "offscreen", "site"}, "xcb"), "offscreen");
    ASSERT_EQ(ChosenPlatform({"--platform=minimal"}, ""), "minimal");
    ASSERT_EQ(ChosenPlatform({"site", "--", "-platform", "offscreen"}, "xcb"), "xcb");
    ASSERT_EQ(ChosenPlatform({"-platform"}, "wayland"), "wayland");
    ASSERT_EQ(WindowSystemFailedMessage(""),
              "velko: cannot open the window: no window system could be reached (check DISPLAY, "
              "WAYLAND_DISPLAY and QT_QPA_PLATFORM; velko-cli works without a display)");
    ASSERT_TRUE(
        WindowSystemFailedMessage("could not connect to display :9")
            .starts_with("velko: cannot open the window: could not connect to display :9 ("));
}
