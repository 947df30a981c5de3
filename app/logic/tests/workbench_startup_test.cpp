// Start-up, close, the configuration and the activity log, driven through a recording view.

#include <gtest/gtest.h>

#include <filesystem>

#include "fake_view.h"
#include "project_commands.h"
#include "sandbox.h"
#include "started_workbench.h"
#include "tree_commands.h"
#include "workbench.h"

using namespace velko;
using namespace velko::testing;

// Drives a workbench through start-up, editing its configuration, logging and closing, inside a
// sandbox. FormCreate settles the configuration directory and opens the project named in
// velko.config, or asks for one; FormClose writes the configuration back with missing program keys
// filled in. A velko.config in the start directory is used in place of the user's own. Log lines
// go to the status bar, and while the pane is enabled also to the pane and the debug file that
// mirrors it.
TEST(WorkbenchStartupTest, FirstStartAsksForAProjectAndWritesTheConfigurationAtClose) {
    Sandbox box;
    FakeView view;
    FakeInteraction ask;  // the directory chooser is cancelled
    Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
    wb.FormCreate();

    ASSERT_TRUE(std::filesystem::is_directory(box.ConfigDir()));
    ASSERT_EQ(ask.directoryRequests, 1);
    ASSERT_EQ(view.caption, std::string("Velko - no project "));
    ASSERT_EQ(view.editorText, std::string("No project!"));
    ASSERT_EQ(view.panels[0], std::string("- no file -"));
    // The indentation shows the nesting. Opening runs through even without a project, so its lines
    // stand between the start and the end of the directory change.
    const std::vector<std::string> expected{"Initilizing …",
                                            "  Configdir: " + box.ConfigDir(),
                                            "  Projectdir: " + box.Home(),
                                            "  Reposidir: " + box.RepoDir(),
                                            "P: change dir …",
                                            "  Open project …",
                                            "    no project",
                                            "  … done",
                                            "P: … done",
                                            "… done"};
    ASSERT_EQ(view.logLines, expected);
    // The pane takes lines during start-up and is switched off at its end, which is why the lines
    // above are there.
    ASSERT_TRUE(!view.logEnabled);
    ASSERT_TRUE(view.toolsFolded);

    ASSERT_TRUE(wb.FormClose());
    // With no project chosen, the home directory is stored, with a trailing slash.
    ASSERT_EQ(Sandbox::Read(box.ConfigDir() + "velko.config"),
              "proj_dir=" + box.Home() +
                  "/\napp_internet=firefox\napp_editor=mousepad\napp_explorer=thunar\n");
    ASSERT_TRUE(ask.errors.empty());
}

TEST(WorkbenchStartupTest, PortableUseKeepsTheConfigurationInTheStartDirectory) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\n");
    const std::string start = box.Path("stick");
    // Just one of the three program keys is set: its value must survive, and the other two are
    // filled in at close.
    Sandbox::Write(start + "/velko.config", "proj_dir=" + project + "\napp_internet=mybrowser\n");
    FakeView view;
    FakeInteraction ask;
    Workbench wb(view.AsViews(), ask, box.Env(start));
    wb.FormCreate();
    ASSERT_EQ(wb.ConfigDir(), start + "/");
    ASSERT_EQ(view.caption, "Velko - Project: " + project);
    ASSERT_EQ(ask.directoryRequests, 0);
    ASSERT_TRUE(wb.FormClose());
    ASSERT_EQ(Sandbox::Read(start + "/velko.config"),
              "proj_dir=" + project +
                  "\napp_internet=mybrowser\napp_editor=mousepad\napp_explorer=thunar\n");
    ASSERT_TRUE(!Sandbox::Exists(box.ConfigDir() + "velko.config"));
}

TEST(WorkbenchStartupTest, EditedConfigurationSurvivesTheClose) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\n");
    Started started(box, project);
    FakeView& view = started.view;
    Workbench& wb = started.wb;
    const std::string configPath = box.ConfigDir() + "velko.config";

    view.caretLine = 0;
    wb.Project().miEditConfigClick();
    ASSERT_EQ(view.panels[0], configPath);
    ASSERT_EQ(view.focus, std::string("editor"));
    ASSERT_EQ(view.editorText, "proj_dir=" + project);  // as on disk: the defaults come at close
    view.Type("proj_dir=" + project + "\napp_internet=chromium\nmy_key=1");
    ASSERT_TRUE(wb.miEditSaveClick().ok);
    ASSERT_TRUE(wb.FormClose());
    // The program keys the edited file lacked are written with the programs in use.
    const ExternalPrograms defaults = DefaultExternalPrograms("Linux");
    // The edited lines keep their order, my_key included, and the missing keys are appended behind
    // them. Writing back the values read at start-up would lose both chromium and my_key.
    ASSERT_EQ(Sandbox::Read(configPath),
              "proj_dir=" + project + "\napp_internet=chromium\nmy_key=1\napp_editor=" +
                  defaults.editor + "\napp_explorer=" + defaults.explorer + "\n");
}

TEST(WorkbenchStartupTest, UnwritableConfigurationAtCloseIsReported) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\n");
    Started started(box, project);
    FakeInteraction& ask = started.ask;
    Workbench& wb = started.wb;
    std::filesystem::remove_all(box.ConfigDir());
    // A directory that is merely gone could be made again; a plain file of that name blocks this
    // and makes the write fail.
    Sandbox::Write(box.Xdg() + "/Velko", "a file where the directory was");
    // The failed write is reported but does not hold up the close.
    ASSERT_TRUE(wb.FormClose());
    ASSERT_EQ(ask.errors.size(), std::size_t(1));
    ASSERT_TRUE(ask.errors[0].find("velko.config") != std::string::npos);
}

TEST(WorkbenchStartupTest, LogReachesPaneStatusBarAndDebugFile) {
    Sandbox box;
    const std::string project = box.Project("site", "preferences.list\n");
    Sandbox::Write(project + "/preferences.list", "write_debug_file=1\n");
    // Written before start-up, so the project and its write_debug_file setting are found without
    // the chooser.
    Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
    FakeView view;
    FakeInteraction ask;
    Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
    wb.FormCreate();
    const std::string debugFile = project + "/velko_debug.log";
    // Start-up ended with the pane disabled; the file holds the pane, which kept "… done".
    ASSERT_EQ(Sandbox::Read(debugFile), view.LogText());
    ASSERT_TRUE(view.LogText().ends_with("  … done\n… done\n"));

    // With the pane disabled a line still reaches the status bar, but neither the pane nor the
    // file.
    wb.Log(1, "while disabled");
    ASSERT_EQ(view.panels[1], std::string("while disabled"));
    ASSERT_TRUE(view.LogText().find("while disabled") == std::string::npos);
    ASSERT_EQ(Sandbox::Read(debugFile), view.LogText());

    wb.Log(0, "other.html");  // the file panel only
    ASSERT_EQ(view.panels[0], std::string("other.html"));
    ASSERT_EQ(view.panels[1], std::string("while disabled"));

    wb.cbLogEnableChange(true);
    // The next line leaves the file with that line alone: the file is made to match the pane, not
    // just appended to.
    wb.pmiLogClearClick();
    wb.Log(1, "after clear");
    ASSERT_EQ(view.logLines, std::vector<std::string>{"after clear"});
    ASSERT_EQ(Sandbox::Read(debugFile), std::string("after clear\n"));
}

TEST(WorkbenchStartupTest, ExitLogsAndClosesTheWindow) {
    Sandbox box;
    FakeView view;
    FakeInteraction ask;
    Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
    // The exit handler logs before it closes the window. With the pane disabled that line would
    // reach the status bar but be missing from the pane lines checked below.
    wb.cbLogEnableChange(true);
    wb.TreeCmds().miProjExitClick();
    ASSERT_TRUE(view.closed);
    ASSERT_EQ(view.logLines.back(), std::string("Velko: Exiting"));
}
