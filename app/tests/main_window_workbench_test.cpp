// The workbench through the real main window (offscreen): log pane and debug file, the tree's
// selection report, and Generate from F5's action.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QtTest>

#include "log_pane.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

namespace {

// The shared small site with the debug file switched on, named as the last project.
std::string DebugSite(const Sandbox& box) {
    // SmallSite comes first because the next two writes go into the project directory it returns.
    // Call this before FormCreate, which opens the project that velko.config names.
    const std::string project = SmallSite(box);
    Sandbox::Write(project + "/preferences.list", "write_debug_file=1\n");
    Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
    return project;
}

std::string PanelText(const TfrmMain& window, int panel) {
    return window.StatusPanel(panel)->text().toStdString();
}

std::string PaneText(const TfrmMain& window) {
    std::string text = window.meLog()->Text().toStdString();
    // The check matters: pop_back on an empty string is undefined, and the pane is empty right
    // after a clear.
    if (!text.empty()) text.pop_back();  // the pane's lines without the last line end
    return text;
}

}  // namespace

// Each slot builds its own sandbox, fake interaction and window, in that order, so the window is
// destroyed before the objects it was given.
class MainWindowWorkbenchTest : public QObject {
    Q_OBJECT

  private slots:
    void logPaneAndDebugFileFollowTheSwitchAndClear() {
        Sandbox box;
        const std::string project = DebugSite(box);
        FakeInteraction ask;
        TfrmMain window(&ask, box.Env(box.Path("start")));
        window.FormCreate();
        QVERIFY(!window.cbLogEnable()->isChecked());
        QVERIFY(!window.meLog()->isEnabled());
        QVERIFY(PaneText(window).starts_with("Initilizing …\n  Configdir: "));
        // PaneText drops the last line end, so it is added back to compare with the file, which
        // keeps it.
        QCOMPARE(Sandbox::Read(project + "/velko_debug.log"), PaneText(window) + "\n");
        QCOMPARE(window.windowTitle().toStdString(), "Velko - Project: " + project);

        // The first node's selection is reported from the event loop, after start-up.
        QTRY_COMPARE(PanelText(window, 1), std::string("P: Project change: velko.template"));
        // This has to follow the wait above: before the report arrives the pane would lack the
        // text anyway. With the switch off, the report reaches the panel only.
        QVERIFY(PaneText(window).find("Project change") == std::string::npos);

        window.cbLogEnable()->setChecked(true);
        QVERIFY(window.meLog()->isEnabled());
        window.FindAction("pmiLogClear")->trigger();
        QCOMPARE(PaneText(window), std::string());
        window.workbench().Log(1, "after clear");
        QCOMPARE(PaneText(window), std::string("after clear"));
        // Comparing the whole file, not searching it, shows that the clear emptied the file as
        // well as the pane: the start-up lines are gone.
        QCOMPARE(Sandbox::Read(project + "/velko_debug.log"), std::string("after clear\n"));
    }

    void generateFromTheWindow() {
        Sandbox box;
        const std::string project = DebugSite(box);
        FakeInteraction ask;
        TfrmMain window(&ask, box.Env(box.Path("start")));
        window.FormCreate();
        window.FindAction("miProjGen")->trigger();
        // Checked with no event loop run in between, so the run is still under way when trigger
        // returns. The wait below then lets it finish.
        QVERIFY(window.workbench().Busy());
        QVERIFY(window.FindAction("sbGenerateCancel")->isEnabled());
        QTRY_VERIFY(!window.workbench().Busy());
        QVERIFY(!window.FindAction("sbGenerateCancel")->isEnabled());
        QVERIFY(ask.errors.empty());
        QVERIFY(Sandbox::Read(project + "/website/index.html").find("<p>home</p>") !=
                std::string::npos);
        QVERIFY(Sandbox::Exists(project + "/website/page.html"));
        QCOMPARE(PanelText(window, 1), std::string("G: === generate done ==="));
        QCOMPARE(window.pbEditor()->value(), 0);
        QVERIFY(!window.pbEditor()->isTextVisible());

        Sandbox::Write(project + "/velko.template", "no content marker\n");
        // The directory must go first, since a file cannot be written under a name that a
        // directory holds. The file then blocks the output directory and makes the second run
        // fail.
        std::filesystem::remove_all(project + "/website");
        Sandbox::Write(project + "/website", "a file where the output directory goes");
        window.FindAction("miProjGen")->trigger();
        QTRY_VERIFY(!window.workbench().Busy());
        // The list was empty after the first run, so this one error belongs to the second. The bar
        // must be reset after a failure just as after a success.
        QCOMPARE(ask.errors.size(), std::size_t(1));
        QCOMPARE(window.pbEditor()->value(), 0);
        QVERIFY(!window.pbEditor()->isTextVisible());
    }

    // A key typed in the tree reaches the tree's handler once.
    void treeKeysAreHandledOnce() {
        Sandbox box;
        SmallSite(box);
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + box.Path("site") + "\n");
        FakeInteraction ask;
        TfrmMain window(&ask, box.Env(box.Path("start")));
        window.FormCreate();
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        // Switched on before the keys are sent, so that the open report lands in the pane, where
        // it is counted below.
        window.cbLogEnable()->setChecked(true);
        window.tvProject()->setFocus();
        // Down moves from the first node, velko.template, to index.source, and Space opens it.
        QTest::keyClick(window.tvProject(), Qt::Key_Down);
        QTest::keyClick(window.tvProject(), Qt::Key_Space);
        QCOMPARE(PanelText(window, 0), std::string("index.source"));
        // The window's tree shows the project, expanded.
        const PageTreeModel& model = window.tvProject()->Model();
        QCOMPARE(model.rowCount(), 2);
        const QModelIndex index = model.index(1, 0);
        QCOMPARE(model.data(index).toString(), QStringLiteral("index.source"));
        QCOMPARE(model.data(model.index(0, 0, index)).toString(), QStringLiteral("page.source"));
        QVERIFY(window.tvProject()->isExpanded(index));
        const std::string pane = PaneText(window);
        const std::size_t first = pane.find("open index.source");
        // Without this stop a missing report would pass: npos + 1 wraps to 0, and the second
        // search would find nothing either.
        QVERIFY(first != std::string::npos);
        // Searching from first + 1 skips the match already found, so any further hit means the key
        // was handled twice.
        QCOMPARE(pane.find("open index.source", first + 1), std::string::npos);
    }
};

// Supplies main with a QApplication and runs the slots. The moc include below is needed because
// the Q_OBJECT class is defined in a source file.
QTEST_MAIN(MainWindowWorkbenchTest)
#include "main_window_workbench_test.moc"
