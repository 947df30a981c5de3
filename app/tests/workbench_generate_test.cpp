// Generate started from the workbench: saving first, progress, refusals while it runs, errors.

#include <QtTest>
#include <filesystem>

#include "generate_command.h"
#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

namespace {

// A template and `count` top-level pages p0.source, p1.source, ...
std::string ManyPages(const Sandbox& box, int count) {
    // The template gets the first line of the tree, and each page line needs a matching source
    // file, written below. A count of 3 gives p0, p1 and p2.
    std::string tree = "velko.template\n";
    for (int i = 0; i < count; ++i) tree += "p" + std::to_string(i) + ".source\n";
    const std::string project = box.Project("site", tree);
    Sandbox::Write(project + "/velko.template", "<html>\n<!-- content -->\n</html>\n");
    for (int i = 0; i < count; ++i) {
        Sandbox::Write(project + "/p" + std::to_string(i) + ".source",
                       "*pagename*=P\n<!-- header end -->\n<p>x</p>\n");
    }
    return project;
}

}  // namespace

// A run is started by miGenerateClick and carried on by the view's ticker, so tests that act in
// the middle of one put their steps between the click and RunTicker. Tests interested only in the
// result use Generate of Started. Each test works on files in its own Sandbox and reads what the
// view and the dialogs recorded.
class WorkbenchGenerateTest : public QObject {
    Q_OBJECT

  private slots:
    void generateSavesFirstAndWritesThePages() {
        Sandbox box;
        const std::string project = SmallSite(box);
        Started s(box, project);
        s.view.Select("index.source");
        s.wb.OpenSelectedPage();
        s.view.Type("*pagename*=Home\n<!-- header end -->\n<p>typed</p>");
        // The callback overwrites this while the ticker runs. The text is hidden again by the end,
        // so only a look during the run can set it to true.
        bool textShownMeanwhile = false;
        s.wb.Generate().miGenerateClick();
        QVERIFY(s.wb.Busy());
        QCOMPARE(s.view.tickerInterval, GenerateCommand::kTickMilliseconds);
        s.view.RunTicker([&] { textShownMeanwhile = s.view.progressTextVisible; });

        QVERIFY(s.ask.errors.empty());
        // The typed text was never saved by hand, so finding it in the output proves that the save
        // came before the page was read.
        QVERIFY(Sandbox::Read(project + "/website/index.html").find("<p>typed</p>") !=
                std::string::npos);
        QVERIFY(Sandbox::Exists(project + "/website/page.html"));
        QVERIFY(s.Logged("E: index.source saved"));
        QVERIFY(s.Logged("G: === begin ==="));
        QCOMPARE(s.view.logLines.back(), std::string("G: === generate done ==="));
        QCOMPARE(s.view.panels[1], std::string("G: === generate done ==="));
        QVERIFY(textShownMeanwhile);
        // The maximum keeps the run's page count of 2, while the value goes back to 0.
        QCOMPARE(s.view.progressMaximum, 2);
        QCOMPARE(s.view.progressValue, 0);
        QVERIFY(!s.view.progressTextVisible);
        QVERIFY(!s.wb.Busy());
    }

    // The lines of a run reach the pane in batches, in order, and the debug file is written
    // after the last one: it ends as a copy of the pane.
    void logLinesArriveInBatchesAndTheDebugFileEndsAsThePane() {
        Sandbox box;
        const std::string project = ManyPages(box, 300);
        // Written before Started opens the project, so the setting is there from the start.
        Sandbox::Write(project + "/preferences.list", "write_debug_file=1\n");
        Started s(box, project);
        // Opening the project may log lines too. They are subtracted here, and the batch counter
        // is reset, so both numbers cover the run alone.
        const std::size_t before = s.view.logLines.size();
        s.view.paneBatches = 0;
        s.Generate();
        const std::size_t lines = s.view.logLines.size() - before;
        QVERIFY(lines > 300);
        QVERIFY(s.view.paneBatches < static_cast<int>(lines));
        QCOMPARE(s.view.logLines.back(), std::string("G: === generate done ==="));
        // Compares with the whole pane, including lines from before the run.
        QCOMPARE(Sandbox::Read(project + "/velko_debug.log"), s.view.LogText());
    }

    void commandsThatChangeTheProjectWaitWhileGenerateRuns() {
        Sandbox box;
        const std::string project = SmallSite(box);
        Started s(box, project);
        s.wb.Generate().miGenerateClick();
        QVERIFY(s.wb.Busy());
        s.wb.Generate().miGenerateClick();
        s.view.Select("page.source");
        s.wb.OpenSelectedPage();
        s.view.Type("typed meanwhile");
        QVERIFY(!s.wb.miEditSaveClick().ok);
        // Queues an answer for the directory chooser. If the change of project were not refused,
        // it would have somewhere to go, and directoryRequests would no longer be 0.
        s.ask.directories.push_back(box.Path("elsewhere"));
        s.wb.Project().miProjChangeClick();
        s.wb.Project().miEditConfigClick();
        QVERIFY(!s.wb.FormClose());
        s.view.RunTicker();

        // One message for each refused command: the second Generate, opening a page, saving,
        // changing the project, editing the configuration and closing. Selecting and typing are
        // not refused.
        QCOMPARE(s.ask.messages.size(), std::size_t(6));
        QCOMPARE(s.ask.directoryRequests, 0);
        // The template is still the open page, so the typed text belongs to it and not to
        // page.source.
        QCOMPARE(s.view.panels[0], std::string("velko.template"));
        // The 1L matches the signed type std::count returns, as QCOMPARE wants both sides alike.
        QCOMPARE(std::count(s.view.logLines.begin(), s.view.logLines.end(), "G: === begin ==="),
                 1L);
        QVERIFY(s.view.modified);  // kept for the save after Generate
        QVERIFY(s.ask.errors.empty());
        QVERIFY(!s.wb.Busy());
    }

    void cancelStopsBetweenPagesAndKeepsWhatWasWritten() {
        Sandbox box;
        const std::string project = ManyPages(box, 2000);
        Started s(box, project);
        s.wb.Generate().miGenerateClick();
        // Cancel comes before the ticker runs, so with 2000 pages the last one, p1999, must not
        // have been written.
        s.wb.Generate().CancelClick();
        s.view.RunTicker();
        QVERIFY(!s.wb.Busy());
        QCOMPARE(s.view.logLines.back(), std::string("G: generate cancelled"));
        QVERIFY(!s.Logged("G: === generate done ==="));
        QVERIFY(s.ask.errors.empty());
        QVERIFY(!Sandbox::Exists(project + "/website/p1999.html"));
        QCOMPARE(s.view.progressValue, 0);
        QVERIFY(!s.view.progressTextVisible);
    }

    void errorIsShownAndTheProgressBarReset() {
        Sandbox box;
        const std::string project = SmallSite(box);
        // A plain file takes the name of the output directory, so that directory cannot be created
        // and the run fails.
        Sandbox::Write(project + "/website", "a file where the output directory goes");
        Started s(box, project);
        s.Generate();
        QCOMPARE(s.ask.errors.size(), std::size_t(1));
        QVERIFY(s.ask.errors[0].find("website") != std::string::npos);
        QCOMPARE(s.view.progressValue, 0);
        QVERIFY(!s.view.progressTextVisible);
        // A failed run must end the busy state too, or later commands would go on being refused.
        QVERIFY(!s.wb.Busy());
    }

    void noProjectIsNotGenerated() {
        Sandbox box;
        Started s(box, box.Path("nothing"));  // the chooser is cancelled
        s.Generate();
        QCOMPARE(s.ask.messages.size(), std::size_t(1));
        // Without a project, a relative output path would resolve against the current directory,
        // so that is where a stray folder would turn up.
        QVERIFY(!Sandbox::Exists(std::filesystem::current_path() / "website"));
    }
};

// Starts without a GUI application, so code reached from these tests must not create widgets.
QTEST_GUILESS_MAIN(WorkbenchGenerateTest)
#include "workbench_generate_test.moc"
