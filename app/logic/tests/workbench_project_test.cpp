// Opening projects, changing and creating them, driven through a recording view.

#include <gtest/gtest.h>

#include <filesystem>

#include "started_workbench.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

namespace {

// Checks what opening, changing and creating a project leave in the view, on disk and in the
// configuration. The tests write a project into a sandbox, build a started workbench on it, queue
// the answers its dialogs will give, call the menu handlers directly and compare what the view and
// the dialogs recorded. Answers must be queued before the handler runs, and an empty directory
// queue acts as a cancelled chooser. This helper counts newline characters, so a last line without
// one is not counted.
int CountLines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// Command entries get Shift+F2 to Shift+F24 (key codes 113 to 135); others get no shortcut.
TEST(WorkbenchProjectTest, CommandShortcutsStopAtF24) {
    // The number in the shortcut is the key code minus 111, so 113 gives 2 and 135 gives 24. The
    // codes 112 and 136 lie just outside the range and pin both of its ends.
    const std::pair<int, std::string> cases[] = {
        {112, ""}, {113, "Shift+F2"}, {124, "Shift+F13"}, {135, "Shift+F24"}, {136, ""}};
    for (const auto& [keyCode, shortcut] : cases) ASSERT_EQ(ShiftFunctionKey(keyCode), shortcut);
}

TEST(WorkbenchProjectTest, OpenProjectFillsMenuTreeFirstPageAndCaption) {
    Sandbox box;
    const std::string project = box.Project("site", "index.source\n\tpage.source\nnotes.html\n");
    Sandbox::Write(project + "/index.source", "line one\r\nline two\r\n");
    // A command's value is split at its first colon, so the command line echo a:b keeps its own
    // colon.
    Sandbox::Write(project + "/preferences.list",
                   "ext_command1=Mine:echo a:b\nAPP_MAX=1\ned_opt_trimspc=0\n");
    // Reading ends at the first gap in the numbers: with 3 absent, Lost under number 4 does not
    // reach the menu. Plain has no colon, so its whole value is the caption and its command line
    // stays empty.
    Sandbox::Write(box.RepoDir() + "commands.repo",
                   "ext_command1=Calendar:gcal --x\next_command2=Plain\next_command4=Lost\n");
    Started s(box, project);

    ASSERT_EQ(s.view.caption, "Velko - Project: " + project);
    ASSERT_EQ(s.view.panels[0], std::string("index.source"));
    ASSERT_EQ(s.view.editorText, std::string("line one\nline two"));
    ASSERT_EQ(s.view.rows.size(), std::size_t(3));
    ASSERT_EQ(s.view.rows[1].depth, 1);
    ASSERT_EQ(s.view.SelectedRow(), 0);
    // Repository commands come first and the project's own follow, numbered on through both: Mine
    // is number 1 in its file but third here, so it gets &3, tag 3 and Shift+F4.
    const std::vector<std::string> captions{"&1 Calendar", "&2 Plain", "&3 Mine"};
    const std::vector<std::string> shortcuts{"Shift+F2", "Shift+F3", "Shift+F4"};
    const std::vector<std::string> lines{"gcal --x", "", "echo a:b"};
    ASSERT_EQ(s.view.commands.size(), std::size_t(3));
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(s.view.commands[i].caption, captions[i]);
        ASSERT_EQ(s.view.commands[i].shortcut, shortcuts[i]);
        ASSERT_EQ(s.view.commands[i].commandLine, lines[i]);
        ASSERT_EQ(s.view.commands[i].tag, i + 1);
    }
    // A key spelled in capitals counts as set but does not maximise; "0" switches off.
    ASSERT_TRUE(!s.view.maximized);
    ASSERT_TRUE(s.view.showSpecialChars && s.view.tabsToSpaces && !s.view.trimTrailingSpaces);
    const std::string prefs = Sandbox::Read(project + "/preferences.list");
    // A newly made preferences file has 20 lines. Two of those keys, app_max and ed_opt_trimspc,
    // are set here already, so 20 - 2 = 18 are appended to the 3 lines present, giving 21.
    ASSERT_EQ(CountLines(prefs), 3 + 18);  // app_max counts as set through APP_MAX

    // Re-opening leaves one set of entries.
    s.wb.OpenProject();
    ASSERT_EQ(s.view.commands.size(), std::size_t(3));
}

TEST(WorkbenchProjectTest, CompletionListIsKeptWhenTheNextProjectHasNone) {
    Sandbox box;
    const std::string a = box.Project("a", "index.html\n");
    Sandbox::Write(a + "/autocomplete.list", "h\n=<h1>|</h1>\n");
    const std::string b = box.Project("b", "index.html\n");
    Started s(box, a);
    ASSERT_EQ(s.view.completion, (std::vector<std::string>{"h", "=<h1>|</h1>"}));
    s.ask.directories.push_back(b);
    s.wb.Project().miProjChangeClick();
    ASSERT_EQ(s.view.caption, "Velko - Project: " + b);
    ASSERT_EQ(s.view.completion, (std::vector<std::string>{"h", "=<h1>|</h1>"}));
    // One load in total shows that the second opening left the list alone instead of loading the
    // same content again.
    ASSERT_EQ(s.view.completionLoads, 1);
}

TEST(WorkbenchProjectTest, TooDeepProjectLineStopsOpeningWithAnError) {
    Sandbox box;
    // Three tabs ask for level 3 directly under a line at level 0, so the levels between have no
    // node to hang it on.
    const std::string project = box.Project("site", "a.html\n\t\t\tdeep.html\n");
    Started s(box, project);
    ASSERT_EQ(s.ask.errors.size(), std::size_t(1));
    ASSERT_TRUE(s.ask.errors[0].find("deep.html") != std::string::npos);
    ASSERT_EQ(s.view.rows.size(), std::size_t(1));
}

namespace {

// A CMS project or a simple one, by the answer to the question.
struct NewProjectCase {
    bool cms;
    // Expected size of the written project.velko in bytes; it differs between the two kinds and so
    // tells which tree was written.
    std::uintmax_t projectSize;
};
void PrintTo(const NewProjectCase& c, std::ostream* out) {
    *out << (c.cms ? "cms" : "simple");
}

}  // namespace

class CreatingProjects : public ::testing::TestWithParam<NewProjectCase> {};

// The lambda's result ends the test's name, so a failure reads as Cms or Simple instead of an
// index.
INSTANTIATE_TEST_SUITE_P(WorkbenchProjectTest, CreatingProjects,
                         ::testing::Values(NewProjectCase{true, 186}, NewProjectCase{false, 28}),
                         [](const auto& info) { return info.param.cms ? "Cms" : "Simple"; });

TEST_P(CreatingProjects, AsTheAnswerSays) {
    const auto [cms, projectSize] = GetParam();
    Sandbox box;
    const std::string old = box.Project("old", "index.html\n");
    const std::string fresh = box.Path("fresh");
    // The directory exists but holds no project.velko, which is what leads to the question. A
    // missing directory ends in an error instead, as a later test checks.
    std::filesystem::create_directories(fresh);
    Started s(box, old);
    s.ask.directories.push_back(fresh);
    s.ask.yesNoAnswers.push_back(cms);
    s.wb.Project().miProjChangeClick();

    ASSERT_EQ(s.ask.questions,
              std::vector<std::string>{
                  "Create new project|Do you wish to create a CMS-project (not a simple)? "
                  "[Yes by default]"});
    // A CMS project's template links its icon: the site it generates has it.
    EXPECT_EQ(std::filesystem::exists(fresh + "/website/images/favicon.png"), cms);
    ASSERT_EQ(std::filesystem::file_size(fresh + "/project.velko"), projectSize);
    ASSERT_EQ(CountLines(Sandbox::Read(fresh + "/preferences.list")), 20);
    ASSERT_EQ(s.view.panels[0], std::string("preferences.list"));
    ASSERT_EQ(s.view.caption, "Velko - Project: " + fresh);
    // The 10 is the nine characters of proj_dir= plus the newline, so just the first line is
    // compared. The workbench has not been closed yet: the new directory is stored as part of the
    // change.
    ASSERT_EQ(Sandbox::Read(box.ConfigDir() + "velko.config").substr(0, 10 + fresh.size()),
              "proj_dir=" + fresh + "\n");
    const auto& log = s.view.logLines;
    ASSERT_TRUE(std::find(log.begin(), log.end(), "E: project.velko saved") != log.end());
    ASSERT_TRUE(std::find(log.begin(), log.end(),
                          cms ? "P:   … cms project" : "P:   … simple project") != log.end());
    ASSERT_EQ(log.back(), std::string("P: … done"));
}

TEST(WorkbenchProjectTest, ChoosingTheOpenProjectReopensWithoutAsking) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\n");
    Started s(box, project);
    s.ask.directories.push_back(project);
    s.wb.Project().miProjChangeClick();
    ASSERT_TRUE(s.ask.questions.empty());
    ASSERT_EQ(s.view.caption, "Velko - Project: " + project);
}

TEST(WorkbenchProjectTest, DirectoryThatCannotBeEnteredKeepsThePreviousProject) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\n");
    Started s(box, project);
    const std::string config = Sandbox::Read(box.ConfigDir() + "velko.config");
    s.ask.directories.push_back(box.Path("gone"));
    s.wb.Project().miProjChangeClick();
    ASSERT_EQ(s.ask.errors.size(), std::size_t(1));
    ASSERT_TRUE(s.ask.errors[0].find(box.Path("gone")) != std::string::npos);
    // The process works from inside the project directory, so a failed change must leave the
    // working directory at the old project too, not just the caption.
    ASSERT_EQ(std::filesystem::current_path().string(), project);
    ASSERT_EQ(s.view.caption, "Velko - Project: " + project);
    ASSERT_EQ(Sandbox::Read(box.ConfigDir() + "velko.config"), config);
    ASSERT_TRUE(!Sandbox::Exists(box.Path("gone")));
}

TEST(WorkbenchProjectTest, ProjectFileThatCannotBeWrittenKeepsThePreviousProject) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\n");
    Sandbox::Write(project + "/index.html", "home\n");
    Started s(box, project);
    const std::string config = Sandbox::Read(box.ConfigDir() + "velko.config");
    s.ask.directories.push_back("/proc/self");  // enterable, but nothing can be created there
    s.wb.Project().miProjChangeClick();
    ASSERT_EQ(s.ask.errors.size(), std::size_t(1));
    ASSERT_TRUE(s.ask.errors[0].find("project.velko") != std::string::npos);
    ASSERT_EQ(std::filesystem::current_path().string(), project);
    ASSERT_EQ(s.view.caption, "Velko - Project: " + project);
    ASSERT_EQ(s.view.panels[0], std::string("index.html"));
    ASSERT_EQ(s.view.editorText, std::string("home"));
    ASSERT_TRUE(!s.view.modified);
    ASSERT_EQ(Sandbox::Read(box.ConfigDir() + "velko.config"), config);
    ASSERT_EQ(s.view.logLines.back(), std::string("P: … not changed"));
}

TEST(WorkbenchProjectTest, ModifiedEditorIsSavedIntoTheOldProjectBeforeChanging) {
    Sandbox box;
    const std::string a = box.Project("a", "index.html\n");
    const std::string b = box.Project("b", "index.html\n");
    // Both projects name index.html, so a save made after the switch would overwrite this text
    // with what was typed in a.
    Sandbox::Write(b + "/index.html", "b's page\n");
    Started s(box, a);
    s.view.Type("typed in a");
    s.ask.directories.push_back(b);
    s.wb.Project().miProjChangeClick();
    ASSERT_EQ(Sandbox::Read(a + "/index.html"), std::string("typed in a\n"));
    ASSERT_EQ(Sandbox::Read(b + "/index.html"), std::string("b's page\n"));
    ASSERT_EQ(s.view.editorText, std::string("b's page"));

    // Cancelling re-opens the project, and saves first as well.
    s.view.Type("typed in b");
    s.wb.Project().miProjChangeClick();
    ASSERT_EQ(Sandbox::Read(b + "/index.html"), std::string("typed in b\n"));
}

// A project whose opening fails leaves nothing of the previous project in the editor: the
// next save writes nothing into the new project.
TEST(WorkbenchProjectTest, FailedOpeningLeavesNoFileToSaveInto) {
    Sandbox box;
    const std::string old = box.Project("old", "index.source\n");
    Sandbox::Write(old + "/index.source", "old page\n");
    const std::string deep = box.Project("deep", "index.source\n\t\t\tdeep.html\n");
    // The page has the same name as in the old project, so text left over from there would land in
    // this file if a later save still used that name.
    Sandbox::Write(deep + "/index.source", "new page\n");
    // preferences.list as a directory: the preferences cannot be written back.
    const std::string noPrefs = box.Project("noprefs", "index.source\n");
    Sandbox::Write(noPrefs + "/index.source", "third page\n");
    std::filesystem::create_directories(noPrefs + "/preferences.list");

    // A new workbench for each target starts from the old project again, so the second failure
    // does not build on the first.
    for (const std::string& next : {deep, noPrefs}) {
        Started s(box, old);
        s.view.Type("old page edited");
        s.ask.directories.push_back(next);
        s.wb.Project().miProjChangeClick();
        ASSERT_EQ(s.ask.errors.size(), std::size_t(1));
        ASSERT_EQ(Sandbox::Read(old + "/index.source"), std::string("old page edited\n"));
        ASSERT_EQ(s.view.panels[0], std::string("- no file -"));
        ASSERT_EQ(s.view.editorText, std::string());
        // Unlike a directory that cannot be entered, a project that fails partway stays the
        // current one: the caption has moved on although no page is open.
        ASSERT_EQ(s.view.caption, "Velko - Project: " + next);

        s.view.Type("typed after the failure");
        s.wb.miEditSaveMenuClick();
        ASSERT_TRUE(!Sandbox::Exists(next + "/velko.template"));
        // The contents "new page" and "third page" both end in "page" and a newline, so one check
        // serves both targets, and the next one rules out the typed text.
        ASSERT_TRUE(Sandbox::Read(next + "/index.source").find("page\n") != std::string::npos);
        ASSERT_TRUE(Sandbox::Read(next + "/index.source").find("typed") == std::string::npos);
    }

    // The same at start-up.
    Started started(box, noPrefs);
    ASSERT_EQ(started.view.panels[0], std::string("- no file -"));
    started.view.Type("typed");
    started.wb.miEditSaveMenuClick();
    ASSERT_EQ(Sandbox::Read(noPrefs + "/index.source"), std::string("third page\n"));
}
