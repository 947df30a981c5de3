/*
 * Checks that the activity log keeps three things in step: its own lines, the attached view and
 * the debug file on disk. The fixture attaches a recording view and points the log at a temporary
 * directory, but leaves the debug flag off, so a test that wants the file sets the flag itself.
 * Most checks compare what the view recorded or the file holds with the lines the log should have
 * kept.
 */
#include "activity_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "file_io.h"
#include "temp_dir.h"

namespace velko {
namespace {

// Records what a view is told, to check that it mirrors the log.
class RecordingView : public LogView {
  public:
    // The panel number indexes the array directly, so only 0 (current file) and 1 (status) are
    // valid.
    void SetPanelText(int panel, const std::string& text) override { panels[panel] = text; }
    void AppendPaneLine(const std::string& line) override { pane.push_back(line); }
    void ClearPane() override { pane.clear(); }
    void SetPaneEnabled(bool on) override { enabled = on; }
    std::string panels[2];
    std::vector<std::string> pane;
    bool enabled = true;
};

class ActivityLogTest : public ::testing::Test {
  protected:
    void SetUp() override {
        log.SetView(&view);
        log.SetDebugDirectory(dir.Path());
    }
    std::string DebugFile() const {
        return FileExists(dir / "velko_debug.log") ? ReadFile(dir / "velko_debug.log") : "<none>";
    }
    // Members are destroyed in reverse order, so the log goes before the view whose address it was
    // given and before the directory it writes to.
    TempDir dir;
    RecordingView view;
    ActivityLog log;
};

TEST_F(ActivityLogTest, PanelsStartAsNoFileAndOk) {
    EXPECT_EQ(view.panels[0], "- no file -");
    EXPECT_EQ(view.panels[1], "ok");
    EXPECT_EQ(log.CurrentFile(), "- no file -");
}

TEST_F(ActivityLogTest, PanelZeroChangesOnlyTheFilePanel) {
    log.SetDebugFlag(true);
    log.Log(1, "first");
    log.Log(0, "index.source");
    EXPECT_EQ(log.CurrentFile(), "index.source");
    EXPECT_EQ(view.panels[0], "index.source");
    EXPECT_EQ(view.panels[1], "first");
    EXPECT_EQ(log.Lines(), (std::vector<std::string>{"first"}));
    EXPECT_EQ(DebugFile(), "first\n");
}

TEST_F(ActivityLogTest, DisabledPaneKeepsItsLinesWhileTheStatusPanelAndDebugFileGoOn) {
    log.SetDebugFlag(true);
    log.Log("Initilizing \xE2\x80\xA6");
    log.SetEnabled(false);
    EXPECT_FALSE(view.enabled);
    log.Log("hidden");
    EXPECT_EQ(view.panels[1], "hidden");
    EXPECT_EQ(DebugFile(), "Initilizing \xE2\x80\xA6\n");  // rewritten with the unchanged pane
    // Enabling the pane does not bring back what was logged meanwhile: "hidden" appears in neither
    // the pane nor the file below.
    log.SetEnabled(true);
    log.Log("shown");
    EXPECT_EQ(view.pane, (std::vector<std::string>{"Initilizing \xE2\x80\xA6", "shown"}));
    EXPECT_EQ(DebugFile(), "Initilizing \xE2\x80\xA6\nshown\n");
}

TEST_F(ActivityLogTest, ClearThenNextMessage) {
    struct Case {
        const char* name;
        bool enabled;
        std::string file;
    };
    // In the disabled case "after" never enters the cleared pane, so the file must be emptied, not
    // left with "before". Both cases share one directory, so the second starts on the file the
    // first one left.
    for (const Case& c : {Case{"enabled", true, "after\n"}, Case{"disabled", false, ""}}) {
        ActivityLog fresh(&view);
        fresh.SetDebugDirectory(dir.Path());
        fresh.SetDebugFlag(true);
        fresh.Log("before");
        fresh.Clear();
        EXPECT_TRUE(view.pane.empty()) << c.name;
        fresh.SetEnabled(c.enabled);
        fresh.Log("after");
        EXPECT_EQ(DebugFile(), c.file) << c.name;
    }
}

// The debug file is the pane's text after every message, whatever happened to it in between:
// lines logged one by one or in a batch, a cleared pane, a file changed or removed by someone
// else (it is written whole again then).
TEST_F(ActivityLogTest, DebugFileIsThePaneAfterEveryMessage) {
    const std::string file = dir / "velko_debug.log";
    struct Step {
        const char* name;
        std::function<void()> act;
    };
    // The steps share one log and run in order, each building on the pane the last one left: after
    // "cleared" it holds only f, after the next step f and g.
    const std::vector<Step> steps = {
        {"one line", [&] { log.Log("a"); }},
        {"another", [&] { log.Log("b"); }},
        {"a batch",
         [&] {
             log.LogLines({"c", "d", "e"});
         }},
        {"cleared",
         [&] {
             log.Clear();
             log.Log("f");
         }},
        {"changed by someone",
         [&] {
             WriteFileAtomic(file, "edited by hand\n");
             log.Log("g");
         }},
        {"grown by someone",
         [&] {
             // The file still begins with the right text, f and g, and only its extra line gives
             // the change away. Appending h blindly would leave "more" in the middle.
             WriteFileAtomic(file, log.PaneText() + "more\n");
             log.Log("h");
         }},
        {"removed",
         [&] {
             ::unlink(file.c_str());
             log.Log("i");
         }},
        {"disabled pane",
         [&] {
             // The pane refuses j, so the file must stay without it too for the comparison to
             // hold.
             log.SetEnabled(false);
             log.Log("j");
         }},
    };
    log.SetDebugFlag(true);
    for (const Step& step : steps) {
        step.act();
        EXPECT_EQ(DebugFile(), log.PaneText()) << step.name;
    }
}

TEST_F(ActivityLogTest, NoDebugFileWithoutTheFlag) {
    log.Log("x");
    EXPECT_EQ(DebugFile(), "<none>");
}

TEST_F(ActivityLogTest, UnwritableDebugFileIsReportedOnceAndLoggingGoesOn) {
    log.SetDebugFlag(true);
    log.SetDebugDirectory(dir / "missing");
    log.Log("one");
    log.Log("two");
    // The error line follows the message whose write failed, and the second failure in a row adds
    // no further line.
    EXPECT_EQ(log.Lines(),
              (std::vector<std::string>{"one", "error: cannot write velko_debug.log", "two"}));
    EXPECT_EQ(view.panels[1], "two");
    log.SetDebugDirectory(dir.Path());  // writable again, then failing again: reported again
    log.Log("three");
    log.SetDebugDirectory(dir / "missing");
    log.Log("four");
    EXPECT_EQ(log.Lines().back(), "error: cannot write velko_debug.log");
    // This is the file as "three" left it in the writable directory. It includes the lines logged
    // while writing failed, because the whole pane is written again, but not "four".
    EXPECT_EQ(DebugFile(), "one\nerror: cannot write velko_debug.log\ntwo\nthree\n");
}

TEST_F(ActivityLogTest, AViewAttachedLaterShowsTheWholeState) {
    log.Log("a");
    log.Log(0, "f");
    log.SetEnabled(false);
    RecordingView late;
    // Attaching alone must pass on the pane, the file panel and the disabled state, since nothing
    // is logged afterwards.
    log.SetView(&late);
    EXPECT_EQ(late.pane, (std::vector<std::string>{"a"}));
    EXPECT_EQ(late.panels[0], "f");
    EXPECT_FALSE(late.enabled);
}

}  // namespace
}  // namespace velko
