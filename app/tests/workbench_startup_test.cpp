// Start-up, close, the configuration and the activity log, driven through a recording view.

#include <QtTest>
#include <filesystem>

#include "fake_view.h"
#include "project_commands.h"
#include "sandbox.h"
#include "tree_commands.h"
#include "workbench.h"

using namespace velko;
using namespace velko::testing;

// These tests build the Workbench themselves and call FormCreate explicitly, so that files and
// fakes can be arranged before start-up. The directory passed to box.Env is the one the program is
// started from, and it helps decide where the configuration lives.
class WorkbenchStartupTest : public QObject {
    Q_OBJECT

  private slots:
    void firstStartAsksForAProjectAndWritesTheConfigurationAtClose() {
        Sandbox box;
        FakeView view;
        FakeInteraction ask;  // the directory chooser is cancelled
        // The start directory holds no velko.config, so the configuration goes to the user's
        // configuration directory, which FormCreate creates.
        Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
        wb.FormCreate();

        QVERIFY(std::filesystem::is_directory(box.ConfigDir()));
        QCOMPARE(ask.directoryRequests, 1);
        QCOMPARE(view.caption, std::string("Velko - no project "));
        QCOMPARE(view.editorText, std::string("No project!"));
        QCOMPARE(view.panels[0], std::string("- no file -"));
        // The whole log is compared, so order and indentation count: nested steps are indented by
        // two more spaces, and each "… done" stands at the level of the step it ends.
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
        QCOMPARE(view.logLines, expected);
        // Start-up finishes by switching the log pane off; the lines above were collected before
        // that.
        QVERIFY(!view.logEnabled);
        QVERIFY(view.toolsFolded);

        QVERIFY(wb.FormClose());
        // Without a project the home directory is written, with a slash at its end, and the three
        // program keys get their defaults.
        QCOMPARE(Sandbox::Read(box.ConfigDir() + "velko.config"),
                 "proj_dir=" + box.Home() +
                     "/\napp_internet=firefox\napp_editor=mousepad\napp_explorer=thunar\n");
        QVERIFY(ask.errors.empty());
    }

    void portableUseKeepsTheConfigurationInTheStartDirectory() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\n");
        const std::string start = box.Path("stick");
        // A velko.config in the start directory makes that directory the configuration directory.
        // The project is known from it, so no chooser appears.
        Sandbox::Write(start + "/velko.config",
                       "proj_dir=" + project + "\napp_internet=mybrowser\n");
        FakeView view;
        FakeInteraction ask;
        Workbench wb(view.AsViews(), ask, box.Env(start));
        wb.FormCreate();
        QCOMPARE(wb.ConfigDir(), start + "/");
        QCOMPARE(view.caption, "Velko - Project: " + project);
        QCOMPARE(ask.directoryRequests, 0);
        QVERIFY(wb.FormClose());
        // The close keeps app_internet=mybrowser as given and appends the two keys that were not
        // set.
        QCOMPARE(Sandbox::Read(start + "/velko.config"),
                 "proj_dir=" + project +
                     "\napp_internet=mybrowser\napp_editor=mousepad\napp_explorer=thunar\n");
        QVERIFY(!Sandbox::Exists(box.ConfigDir() + "velko.config"));
    }

    void editedConfigurationSurvivesTheClose() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\n");
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
        FakeView view;
        FakeInteraction ask;
        Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
        wb.FormCreate();
        const std::string configPath = box.ConfigDir() + "velko.config";

        view.caretLine = 0;
        wb.Project().miEditConfigClick();
        // The panel shows the full path here, unlike a page of the project, which appears under
        // its node text.
        QCOMPARE(view.panels[0], configPath);
        QCOMPARE(view.focus, std::string("editor"));
        QCOMPARE(view.editorText, "proj_dir=" + project);  // as on disk: the defaults come at close
        // my_key is a key the program does not set itself. It must survive the close together with
        // the changed browser, so the close may not simply write back the values read at start-up.
        view.Type("proj_dir=" + project + "\napp_internet=chromium\nmy_key=1");
        QVERIFY(wb.miEditSaveClick().ok);
        QVERIFY(wb.FormClose());
        // The program keys the edited file lacked are written with the programs in use.
        const ExternalPrograms defaults = DefaultExternalPrograms("Linux");
        QCOMPARE(Sandbox::Read(configPath),
                 "proj_dir=" + project + "\napp_internet=chromium\nmy_key=1\napp_editor=" +
                     defaults.editor + "\napp_explorer=" + defaults.explorer + "\n");
    }

    void unwritableConfigurationAtCloseIsReported() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\n");
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
        FakeView view;
        FakeInteraction ask;
        Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
        wb.FormCreate();
        // A plain file now takes the place of the directory, so velko.config cannot be created
        // below it.
        std::filesystem::remove_all(box.ConfigDir());
        Sandbox::Write(box.Xdg() + "/Velko", "a file where the directory was");
        // Closing succeeds all the same: a configuration that cannot be written is reported, while
        // an unsaved page can hold the window open.
        QVERIFY(wb.FormClose());
        QCOMPARE(ask.errors.size(), std::size_t(1));
        QVERIFY(ask.errors[0].find("velko.config") != std::string::npos);
    }

    void logReachesPaneStatusBarAndDebugFile() {
        Sandbox box;
        const std::string project = box.Project("site", "preferences.list\n");
        // This preference makes the workbench write the log to velko_debug.log in the project
        // directory.
        Sandbox::Write(project + "/preferences.list", "write_debug_file=1\n");
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
        FakeView view;
        FakeInteraction ask;
        Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
        wb.FormCreate();
        const std::string debugFile = project + "/velko_debug.log";
        // Start-up ended with the pane disabled; the file holds the pane, which kept "… done".
        QCOMPARE(Sandbox::Read(debugFile), view.LogText());
        QVERIFY(view.LogText().ends_with("  … done\n… done\n"));

        // A disabled pane takes no new lines, but panel 1 of the status bar still shows the text.
        wb.Log(1, "while disabled");
        QCOMPARE(view.panels[1], std::string("while disabled"));
        QVERIFY(view.LogText().find("while disabled") == std::string::npos);
        // The debug file mirrors the pane, so a line the pane did not take is absent from the file
        // too.
        QCOMPARE(Sandbox::Read(debugFile), view.LogText());

        wb.Log(0, "other.html");  // the file panel only
        QCOMPARE(view.panels[0], std::string("other.html"));
        QCOMPARE(view.panels[1], std::string("while disabled"));

        wb.cbLogEnableChange(true);
        wb.pmiLogClearClick();
        // The earlier lines vanish from the file as well, because it follows the cleared pane and
        // is not just appended to.
        wb.Log(1, "after clear");
        QCOMPARE(view.logLines, std::vector<std::string>{"after clear"});
        QCOMPARE(Sandbox::Read(debugFile), std::string("after clear\n"));
    }

    void exitLogsAndClosesTheWindow() {
        Sandbox box;
        FakeView view;
        FakeInteraction ask;
        Workbench wb(view.AsViews(), ask, box.Env(box.Path("start")));
        // The pane is enabled first, as a disabled one would not take the exit line checked below.
        wb.cbLogEnableChange(true);
        wb.TreeCmds().miProjExitClick();
        QVERIFY(view.closed);
        QCOMPARE(view.logLines.back(), std::string("Velko: Exiting"));
    }
};

QTEST_GUILESS_MAIN(WorkbenchStartupTest)
#include "workbench_startup_test.moc"
