// Generate started from the workbench: saving first, progress, refusals while it runs, errors.

#include <QtTest>
#include <filesystem>

#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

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
        bool suspendedMeanwhile = false, textShownMeanwhile = false;
        s.view.onProcessEvents = [&] {
            suspendedMeanwhile = s.view.repaintSuspended;
            textShownMeanwhile = s.view.progressTextVisible;
        };
        s.wb.miGenerateClick();

        QVERIFY(s.ask.errors.empty());
        QVERIFY(Sandbox::Read(project + "/website/index.html").find("<p>typed</p>") !=
                std::string::npos);
        QVERIFY(Sandbox::Exists(project + "/website/page.html"));
        QVERIFY(s.Logged("E: index.source saved"));
        QVERIFY(s.Logged("G: === begin ==="));
        QCOMPARE(s.view.logLines.back(), std::string("G: === generate done ==="));
        QVERIFY(s.view.processEventsCalls > 0);
        QVERIFY(suspendedMeanwhile && textShownMeanwhile);
        QCOMPARE(s.view.progressMaximum, 2);
        QCOMPARE(s.view.progressValue, 0);
        QVERIFY(!s.view.progressTextVisible && !s.view.repaintSuspended);
        QVERIFY(!s.wb.Busy());
    }

    void commandsThatChangeTheProjectWaitWhileGenerateRuns() {
        Sandbox box;
        const std::string project = SmallSite(box);
        Started s(box, project);
        int nestedCalls = 0;
        s.view.onProcessEvents = [&] {
            if (nestedCalls++ > 0) return;
            QVERIFY(s.wb.Busy());
            s.wb.miGenerateClick();
            s.view.Select("page.source");
            s.wb.OpenSelectedPage();
            s.view.Type("typed meanwhile");
            QVERIFY(!s.wb.miEditSaveClick());
            s.ask.directories.push_back(box.Path("elsewhere"));
            s.wb.miProjChangeClick();
            s.wb.miEditConfigClick();
            QVERIFY(!s.wb.FormClose());
        };
        s.wb.miGenerateClick();
        QCOMPARE(s.ask.messages.size(), std::size_t(6));
        QCOMPARE(s.ask.directoryRequests, 0);
        QCOMPARE(s.view.panels[0], std::string("velko.template"));
        QCOMPARE(std::count(s.view.logLines.begin(), s.view.logLines.end(), "G: === begin ==="),
                 1L);
        QVERIFY(s.view.modified);  // kept for the save after Generate
        QVERIFY(s.ask.errors.empty());
    }

    void errorIsShownAndTheProgressBarReset() {
        Sandbox box;
        const std::string project = SmallSite(box);
        Sandbox::Write(project + "/website", "a file where the output directory goes");
        Started s(box, project);
        s.wb.miGenerateClick();
        QCOMPARE(s.ask.errors.size(), std::size_t(1));
        QVERIFY(s.ask.errors[0].find("website") != std::string::npos);
        QCOMPARE(s.view.progressValue, 0);
        QVERIFY(!s.view.progressTextVisible && !s.view.repaintSuspended);
        QVERIFY(!s.wb.Busy());
    }

    void noProjectIsNotGenerated() {
        Sandbox box;
        Started s(box, box.Path("nothing"));  // the chooser is cancelled
        s.wb.miGenerateClick();
        QCOMPARE(s.ask.messages.size(), std::size_t(1));
        QVERIFY(!Sandbox::Exists(std::filesystem::current_path() / "website"));
    }
};

QTEST_GUILESS_MAIN(WorkbenchGenerateTest)
#include "workbench_generate_test.moc"
