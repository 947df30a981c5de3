/*
 * Runs the settings code against real temporary directories and checks the results in memory, on
 * disk and in the log. A StartEnvironment holds the start directory, the XDG config directory and
 * the home directory, in that order. From these LoadWorkspaceSettings settles the directories and
 * fills in default programs, and SaveConfiguration or StoreProjectDir then writes the config file.
 * The expected defaults are those for Linux, so the tests depend on the platform.
 */
#include "settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "activity_log.h"
#include "file_io.h"
#include "temp_dir.h"

namespace velko {
namespace {

TEST(Settings, ConfigDirChoice) {
    TempDir portable;
    // An empty file is enough: its presence in the start directory selects portable mode, even
    // with XDG and home set.
    WriteFileAtomic(portable / "velko.config", "");
    TempDir plain;
    struct Case {
        const char* name;
        StartEnvironment env;
        std::string configDir;
    };
    const Case cases[] = {
        {"portable", {portable.Path(), "/xdg", "/home/u"}, portable.Path() + "/"},
        {"xdg without slash", {plain.Path(), "/xdg", "/home/u"}, "/xdg/Velko/"},
        {"xdg with slash", {plain.Path(), "/xdg/", "/home/u"}, "/xdg/Velko/"},
        {"home", {plain.Path(), "", "/home/u"}, "/home/u/.config/Velko/"},
        {"home with slash", {plain.Path(), "", "/home/u/"}, "/home/u/.config/Velko/"},
    };
    // The case name is printed on failure, since all rows share this one assertion.
    for (const Case& c : cases) EXPECT_EQ(ChooseConfigDir(c.env), c.configDir) << c.name;
}

TEST(Settings, FirstStartCreatesEveryLevelAndFillsTheDefaults) {
    TempDir home, start;
    ActivityLog log;
    WorkspaceSettings s = LoadWorkspaceSettings({start.Path(), "", home.Path()}, &log);
    EXPECT_EQ(s.configDir, home.Path() + "/.config/Velko/");
    EXPECT_TRUE(DirectoryExists(s.configDir));  // ~/.config did not exist either
    EXPECT_EQ(s.repoDir, s.configDir + "repository/");
    EXPECT_TRUE(DirectoryExists(s.repoDir));
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"  Configdir: " + s.configDir,
                                                     "  Reposidir: " + s.repoDir}));
    EXPECT_EQ(s.programs.internet, "firefox");
    SaveConfiguration(s);
    // No repo_dir line is expected, although s.repoDir is set: the default location is not written
    // to the file.
    EXPECT_EQ(ReadFile(s.configDir + "velko.config"),
              "proj_dir=" + home.Path() +
                  "/\napp_internet=firefox\napp_editor=mousepad\n"
                  "app_explorer=thunar\n");
}

TEST(Settings, StartDirectoryWithAProjectBecomesProjDir) {
    TempDir home, start;
    WriteFileAtomic(start / "project.velko", "");
    const WorkspaceSettings s = LoadWorkspaceSettings({start.Path(), "", home.Path()}, nullptr);
    // The marker file is empty too, and a project directory found this way ends in a slash.
    EXPECT_EQ(s.ProjectDir(), start.Path() + "/");
}

TEST(Settings, StoredValuesWinAndLongProgramsAreCutInMemoryOnly) {
    TempDir cfg, start;
    const std::string longBrowser(300, 'b');
    MakeDirectories(cfg / "Velko");
    WriteFileAtomic(cfg / "Velko/velko.config", "proj_dir=/p\nrepo_dir=" + cfg.Path() +
                                                    "/shared\napp_internet=" + longBrowser +
                                                    "\napp_explorer=\n");
    WorkspaceSettings s = LoadWorkspaceSettings({start.Path(), cfg.Path(), "/nohome"}, nullptr);
    // A stored proj_dir comes back as written, without an added slash, whereas repo_dir below
    // gains one.
    EXPECT_EQ(s.ProjectDir(), "/p");
    EXPECT_EQ(s.repoDir, cfg.Path() + "/shared/");
    // The 300-character name is cut to 255 here, while configList keeps all 300, so a later save
    // does not shorten the user's entry.
    EXPECT_EQ(s.programs.internet, std::string(255, 'b'));
    EXPECT_EQ(s.programs.explorer, "thunar");
    EXPECT_EQ(s.configList.Value("app_internet"), longBrowser);
    // The empty app_explorer is filled in at its old position; the missing app_editor is appended
    // at the end.
    EXPECT_EQ(s.configList, (NameValueList{"proj_dir=/p", "repo_dir=" + cfg.Path() + "/shared",
                                           "app_internet=" + longBrowser, "app_explorer=thunar",
                                           "app_editor=mousepad"}));
    StoreProjectDir(s, "/new/project/");
    // The trailing slash passed in is dropped before the value reaches the file.
    EXPECT_EQ(NameValueList::FromText(ReadFile(s.ConfigFilePath())).Value("proj_dir"),
              "/new/project");
}

TEST(Settings, DirectoryThatCannotBeMadeIsLoggedAndStartUpGoesOn) {
    TempDir base, start;
    WriteFileAtomic(base / "file", "");  // a file where a directory level should be
    ActivityLog log;
    const WorkspaceSettings s =
        LoadWorkspaceSettings({start.Path(), base / "file", "/nohome"}, &log);
    EXPECT_EQ(log.Lines().front(), "  error: cannot create " + base.Path() + "/file/Velko/");
    EXPECT_EQ(s.repoDir, base.Path() + "/file/Velko/repository/");
    // Two lines more than an ordinary start logs; the repository lies below the same blocked path.
    EXPECT_EQ(log.Lines().size(), 4u);
}

TEST(Settings, OtherOperatingSystemRows) {
    EXPECT_EQ(OsName(), "Linux");
    EXPECT_EQ(DefaultExternalPrograms("Unix").explorer, "nautilus");
    EXPECT_EQ(DefaultExternalPrograms("MacOSX").internet, "safari");
    EXPECT_EQ(DefaultExternalPrograms("Windows").internet,
              "\"C:\\Program Files\\Mozilla Firefox\\firefox.exe\"");
    // An unknown system name gets the same editor as Linux.
    EXPECT_EQ(DefaultExternalPrograms("Plan9").editor, "mousepad");
}

}  // namespace
}  // namespace velko
