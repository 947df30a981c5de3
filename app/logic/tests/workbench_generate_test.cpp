// Generate started from the workbench: saving first, progress, refusals while it runs, errors.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "generate_command.h"
#include "project_lock.h"
#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

namespace {

// A template and `count` top-level pages p0.source, p1.source, ...
std::string ManyPages(const Sandbox& box, int count) {
    // With count 3 the tree text is velko.template, p0.source, p1.source and p2.source, one per
    // line. No line starts with a tab, so no page is nested under another.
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

// The click only starts the run: Busy() is true right after it, and the run reaches its end inside
// RunTicker. Checks on the output therefore have to come after that call.
TEST(WorkbenchGenerateTest, GenerateSavesFirstAndWritesThePages) {
    Sandbox box;
    const std::string project = SmallSite(box);
    Started s(box, project);
    s.view.Select("index.source");
    s.wb.OpenSelectedPage();
    // This text exists only in the editor when Generate is clicked. Finding it in
    // website/index.html afterwards shows that the save came before the page was read.
    s.view.Type("*pagename*=Home\n<!-- header end -->\n<p>typed</p>");
    bool textShownMeanwhile = false;
    s.wb.Generate().miGenerateClick();
    ASSERT_TRUE(s.wb.Busy());
    ASSERT_EQ(s.view.tickerInterval, GenerateCommand::kTickMilliseconds);
    // The progress text is hidden again once the run is over, so it has to be looked at from
    // inside the ticker. If the callback were never called, the flag would stay false and the test
    // would fail.
    s.view.RunTicker([&] { textShownMeanwhile = s.view.progressTextVisible; });

    ASSERT_TRUE(s.ask.errors.empty());
    ASSERT_TRUE(Sandbox::Read(project + "/website/index.html").find("<p>typed</p>") !=
                std::string::npos);
    ASSERT_TRUE(Sandbox::Exists(project + "/website/page.html"));
    ASSERT_TRUE(s.Logged("E: index.source saved"));
    ASSERT_TRUE(s.Logged("G: === begin ==="));
    ASSERT_EQ(s.view.logLines.back(), std::string("G: === generate done ==="));
    ASSERT_EQ(s.view.panels[1], std::string("G: === generate done ==="));
    ASSERT_TRUE(textShownMeanwhile);
    // The maximum keeps its value from the run, while the position goes back to 0.
    ASSERT_EQ(s.view.progressMaximum, 2);
    ASSERT_EQ(s.view.progressValue, 0);
    ASSERT_TRUE(!s.view.progressTextVisible);
    ASSERT_TRUE(!s.wb.Busy());
}

// The lines of a run reach the pane in batches, in order, and the debug file is written
// after the last one: it ends as a copy of the pane.
TEST(WorkbenchGenerateTest, LogLinesArriveInBatchesAndTheDebugFileEndsAsThePane) {
    Sandbox box;
    const std::string project = ManyPages(box, 300);
    Sandbox::Write(project + "/preferences.list", "write_debug_file=1\n");
    Started s(box, project);
    // Starting the workbench may already have logged lines, so the run's own lines are counted
    // from here. The debug file is compared with the whole pane, earlier lines included.
    const std::size_t before = s.view.logLines.size();
    s.view.paneBatches = 0;
    s.Generate();
    const std::size_t lines = s.view.logLines.size() - before;
    ASSERT_TRUE(lines > 300);
    // One pane update per line would make both numbers equal. A smaller batch count means that at
    // least one update carried several lines.
    ASSERT_TRUE(s.view.paneBatches < static_cast<int>(lines));
    ASSERT_EQ(s.view.logLines.back(), std::string("G: === generate done ==="));
    ASSERT_EQ(Sandbox::Read(project + "/velko_debug.log"), s.view.LogText());
}

TEST(WorkbenchGenerateTest, CommandsThatChangeTheProjectWaitWhileGenerateRuns) {
    Sandbox box;
    const std::string project = SmallSite(box);
    Started s(box, project);
    s.wb.Generate().miGenerateClick();
    ASSERT_TRUE(s.wb.Busy());
    // The ticker is not run until all the commands below have been tried, so each of them meets a
    // run still in progress.
    s.wb.Generate().miGenerateClick();
    s.view.Select("page.source");
    s.wb.OpenSelectedPage();
    s.view.Type("typed meanwhile");
    ASSERT_TRUE(!s.wb.miEditSaveClick().ok);
    // This answer is queued for the directory chooser. It must stay unused: the project change is
    // refused before the chooser opens, hence zero directory requests.
    s.ask.directories.push_back(box.Path("elsewhere"));
    s.wb.Project().miProjChangeClick();
    s.wb.Project().miEditConfigClick();
    ASSERT_TRUE(!s.wb.FormClose());
    s.view.RunTicker();

    // One message for each refused command: the second Generate, opening a page, saving, changing
    // the project, editing the configuration and closing. Selecting and typing give none.
    ASSERT_EQ(s.ask.messages.size(), std::size_t(6));
    ASSERT_EQ(s.ask.directoryRequests, 0);
    ASSERT_EQ(s.view.panels[0], std::string("velko.template"));
    ASSERT_EQ(std::count(s.view.logLines.begin(), s.view.logLines.end(), "G: === begin ==="), 1L);
    ASSERT_TRUE(s.view.modified);  // kept for the save after Generate
    ASSERT_TRUE(s.ask.errors.empty());
    ASSERT_TRUE(!s.wb.Busy());
}

TEST(WorkbenchGenerateTest, CancelStopsBetweenPagesAndKeepsWhatWasWritten) {
    Sandbox box;
    // The page count must be high enough that the run cannot reach its last page, p1999, before it
    // notices the cancel.
    const std::string project = ManyPages(box, 2000);
    Started s(box, project);
    s.wb.Generate().miGenerateClick();
    s.wb.Generate().CancelClick();
    s.view.RunTicker();
    ASSERT_TRUE(!s.wb.Busy());
    ASSERT_EQ(s.view.logLines.back(), std::string("G: generate cancelled"));
    ASSERT_TRUE(!s.Logged("G: === generate done ==="));
    ASSERT_TRUE(s.ask.errors.empty());
    ASSERT_TRUE(!Sandbox::Exists(project + "/website/p1999.html"));
    ASSERT_EQ(s.view.progressValue, 0);
    ASSERT_TRUE(!s.view.progressTextVisible);
}

TEST(WorkbenchGenerateTest, ErrorIsShownAndTheProgressBarReset) {
    Sandbox box;
    const std::string project = SmallSite(box);
    // A plain file already holds the name website, so no directory can be made there, whatever
    // rights the test runs with.
    Sandbox::Write(project + "/website", "a file where the output directory goes");
    Started s(box, project);
    s.Generate();
    ASSERT_EQ(s.ask.errors.size(), std::size_t(1));
    ASSERT_TRUE(s.ask.errors[0].find("website") != std::string::npos);
    ASSERT_EQ(s.view.progressValue, 0);
    ASSERT_TRUE(!s.view.progressTextVisible);
    ASSERT_TRUE(!s.wb.Busy());
}

TEST(WorkbenchGenerateTest, NoProjectIsNotGenerated) {
    Sandbox box;
    Started s(box, box.Path("nothing"));  // the chooser is cancelled
    s.Generate();
    ASSERT_EQ(s.ask.messages.size(), std::size_t(1));
    // With an empty project path, a relative website would land in the working directory of the
    // test, so that is where to look.
    ASSERT_TRUE(!Sandbox::Exists(std::filesystem::current_path() / "website"));
}

// One writer per project: F5 while a velko-cli serve holds the project names it and generates
// nothing; once the lock is free (its holder gone), F5 generates.
TEST(WorkbenchGenerateTest, GenerateNamesTheProcessThatWritesTheProjectAndWaitsForNothing) {
    Sandbox box;
    const std::string project = SmallSite(box);
    Started s(box, project);
    {
        // This lock and the workbench's belong to the same process, so the lock has to exclude a
        // second holder within one process too. The block ends its life before the last Generate.
        ProjectLock serve;
        ASSERT_TRUE(serve.TryLock(project, {"velko-cli serve", 4242, 1313}));
        s.wb.Generate().miGenerateClick();
        ASSERT_FALSE(s.wb.Busy());
        ASSERT_EQ(s.ask.errors.size(), 1u);
        // The process number written is not this test's living process: it is not believed.
        EXPECT_NE(s.ask.errors[0].find("the project is being written by"), std::string::npos);
        // The lock stays held and only the record of its holder changes. With a living process
        // number the message gives name, process and port in full.
        serve.Update({"velko-cli serve", static_cast<long>(::getpid()), 1313});
        s.wb.Generate().miGenerateClick();
        ASSERT_EQ(s.ask.errors.size(), 2u);
        EXPECT_NE(s.ask.errors[1].find("velko-cli serve (process " + std::to_string(::getpid()) +
                                       ", port 1313)"),
                  std::string::npos)
            << s.ask.errors[1];
        ASSERT_FALSE(Sandbox::Exists(project + "/website/index.html"));
    }
    s.Generate();
    // Still two errors, both from the refused clicks, so the run after the release added none.
    ASSERT_EQ(s.ask.errors.size(), 2u);
    ASSERT_TRUE(Sandbox::Exists(project + "/website/index.html"));
    // The workbench's run released the lock when it ended.
    ProjectLock after;
    // The workbench still exists here, so the lock was given up by the end of the run and not by
    // the workbench's destruction.
    EXPECT_TRUE(after.TryLock(project, {"velko-cli generate", 1, 0}));
    EXPECT_TRUE(after.Held());
}
