// Opening projects, changing and creating them, driven through a recording view.

#include <QtTest>
#include <filesystem>

#include "started_workbench.h"
#include "qtest_strings.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

namespace {

// Counts line breaks, not lines: "a\nb" gives 1. The expected counts below therefore rely on files
// whose last line is terminated.
int CountLines(const std::string& text) {
    return int(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

// The tests queue answers in s.ask before a click, since the chooser and the questions take them
// during the call. Afterwards they compare the view, the current directory and the configuration,
// which must agree on which project is open.
class WorkbenchProjectTest : public QObject {
    Q_OBJECT

  private slots:
    // Command entries get Shift+F2 to Shift+F24 (key codes 113 to 135); others get no shortcut.
    void commandShortcutsStopAtF24() {
        // The number of the function key is the key code minus 111, so 124 gives F13. 112 and 136
        // lie just outside the range at either end.
        const std::pair<int, std::string> cases[] = {
            {112, ""}, {113, "Shift+F2"}, {124, "Shift+F13"}, {135, "Shift+F24"}, {136, ""}};
        for (const auto& [keyCode, shortcut] : cases)
            QCOMPARE(ShiftFunctionKey(keyCode), shortcut);
    }

    void openProjectFillsMenuTreeFirstPageAndCaption() {
        Sandbox box;
        const std::string project =
            box.Project("site", "index.source\n\tpage.source\nnotes.html\n");
        // The CRLF line ends must reach the editor as plain LF, with the last one dropped.
        Sandbox::Write(project + "/index.source", "line one\r\nline two\r\n");
        Sandbox::Write(project + "/preferences.list",
                       "ext_command1=Mine:echo a:b\nAPP_MAX=1\ned_opt_trimspc=0\n");
        // The numbering has a gap at 3, so reading ends after "Plain" and "Lost" does not reach
        // the menu.
        Sandbox::Write(box.RepoDir() + "commands.repo",
                       "ext_command1=Calendar:gcal --x\next_command2=Plain\next_command4=Lost\n");
        Started s(box, project);

        QCOMPARE(s.view.caption, "Velko - Project: " + project);
        QCOMPARE(s.view.panels[0], std::string("index.source"));
        QCOMPARE(s.view.editorText, std::string("line one\nline two"));
        QCOMPARE(s.view.rows.size(), std::size_t(3));
        QCOMPARE(s.view.rows[1].depth, 1);
        QCOMPARE(s.view.SelectedRow(), 0);
        // Repository commands come first and the project's own follow, numbered through:
        // ext_command1 of the project becomes entry 3 with Shift+F4.
        const std::vector<std::string> captions{"&1 Calendar", "&2 Plain", "&3 Mine"};
        const std::vector<std::string> shortcuts{"Shift+F2", "Shift+F3", "Shift+F4"};
        // An entry is split at its first colon, so "Mine:echo a:b" keeps the second one in its
        // command line. "Plain" has no colon and gets an empty command line.
        const std::vector<std::string> lines{"gcal --x", "", "echo a:b"};
        QCOMPARE(s.view.commands.size(), std::size_t(3));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(s.view.commands[i].caption, captions[i]);
            QCOMPARE(s.view.commands[i].shortcut, shortcuts[i]);
            QCOMPARE(s.view.commands[i].commandLine, lines[i]);
            // Tags count from 1 while the vector counts from 0.
            QCOMPARE(s.view.commands[i].tag, i + 1);
        }
        // A key spelled in capitals counts as set but does not maximise; "0" switches off.
        QVERIFY(!s.view.maximized);
        // The first two options are not set in the file and come out on by default;
        // ed_opt_trimspc=0 turns the third off.
        QVERIFY(s.view.showSpecialChars && s.view.tabsToSpaces && !s.view.trimTrailingSpaces);
        const std::string prefs = Sandbox::Read(project + "/preferences.list");
        // The file had 3 lines and gains 18 defaults, 21 in all. A new project gets 20 lines, and
        // two of those are already covered here by APP_MAX and ed_opt_trimspc.
        QCOMPARE(CountLines(prefs), 3 + 18);  // app_max counts as set through APP_MAX

        // Re-opening leaves one set of entries.
        s.wb.OpenProject();
        QCOMPARE(s.view.commands.size(), std::size_t(3));
    }

    // Project b has no autocomplete.list, so the list loaded for a stays in use instead of being
    // emptied.
    void completionListIsKeptWhenTheNextProjectHasNone() {
        Sandbox box;
        const std::string a = box.Project("a", "index.html\n");
        Sandbox::Write(a + "/autocomplete.list", "h\n=<h1>|</h1>\n");
        const std::string b = box.Project("b", "index.html\n");
        Started s(box, a);
        QCOMPARE(s.view.completion, (std::vector<std::string>{"h", "=<h1>|</h1>"}));
        // The fake chooser hands out the queued directory at the next click. With an empty queue
        // the choice counts as cancelled.
        s.ask.directories.push_back(b);
        s.wb.Project().miProjChangeClick();
        QCOMPARE(s.view.caption, "Velko - Project: " + b);
        QCOMPARE(s.view.completion, (std::vector<std::string>{"h", "=<h1>|</h1>"}));
        // One load proves that the list was left alone, not loaded a second time with the same
        // content.
        QCOMPARE(s.view.completionLoads, 1);
    }

    // deep.html has three tabs right after a line with none, so it has no parent at the level
    // above. The error names the line, and the row read before it stays in the tree.
    void tooDeepProjectLineStopsOpeningWithAnError() {
        Sandbox box;
        const std::string project = box.Project("site", "a.html\n\t\t\tdeep.html\n");
        Started s(box, project);
        QCOMPARE(s.ask.errors.size(), std::size_t(1));
        QVERIFY(s.ask.errors[0].find("deep.html") != std::string::npos);
        QCOMPARE(s.view.rows.size(), std::size_t(1));
    }

    // Qt Test runs creatingProjects once for each row here, pairing the two by the _data suffix.
    // projectSize is the expected size of project.velko in bytes, which differs with the answer to
    // the question.
    void creatingProjects_data() {
        QTest::addColumn<bool>("cms");
        QTest::addColumn<qint64>("projectSize");
        QTest::newRow("cms") << true << qint64(186);
        QTest::newRow("simple") << false << qint64(28);
    }
    void creatingProjects() {
        QFETCH(bool, cms);
        QFETCH(qint64, projectSize);
        Sandbox box;
        const std::string old = box.Project("old", "index.html\n");
        const std::string fresh = box.Path("fresh");
        // The directory has to exist, as changing into an absent one is refused. It is left empty
        // so that the workbench asks what kind of project to create.
        std::filesystem::create_directories(fresh);
        Started s(box, old);
        s.ask.directories.push_back(fresh);
        s.ask.yesNoAnswers.push_back(cms);
        s.wb.Project().miProjChangeClick();

        // The recorded form is title, bar, text. Comparing the whole vector also shows that
        // nothing else was asked.
        QCOMPARE(s.ask.questions,
                 std::vector<std::string>{
                     "Create new project|Do you wish to create a CMS-project (not a simple)?"});
        QCOMPARE(qint64(std::filesystem::file_size(fresh + "/project.velko")), projectSize);
        QCOMPARE(CountLines(Sandbox::Read(fresh + "/preferences.list")), 20);
        QCOMPARE(s.view.panels[0], std::string("preferences.list"));
        QCOMPARE(s.view.caption, "Velko - Project: " + fresh);
        // The prefix is "proj_dir=" (9 characters), the path and one line break, hence 10 plus the
        // path length. The configuration is thus already written at the change, not just at
        // closing.
        QCOMPARE(Sandbox::Read(box.ConfigDir() + "velko.config").substr(0, 10 + fresh.size()),
                 "proj_dir=" + fresh + "\n");
        const auto& log = s.view.logLines;
        // These two entries may stand anywhere in the log; the closing "… done" must be its last
        // line.
        QVERIFY(std::find(log.begin(), log.end(), "E: project.velko saved") != log.end());
        QVERIFY(std::find(log.begin(), log.end(),
                          cms ? "P:   … cms project" : "P:   … simple project") != log.end());
        QCOMPARE(log.back(), std::string("P: … done"));
    }

    // The chosen directory already holds a project, so there is nothing to create and no question
    // to ask.
    void choosingTheOpenProjectReopensWithoutAsking() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\n");
        Started s(box, project);
        s.ask.directories.push_back(project);
        s.wb.Project().miProjChangeClick();
        QVERIFY(s.ask.questions.empty());
        QCOMPARE(s.view.caption, "Velko - Project: " + project);
    }

    void directoryThatCannotBeEnteredKeepsThePreviousProject() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\n");
        Started s(box, project);
        // Read before the click as the reference: a refused change must leave the configuration
        // byte for byte as it was.
        const std::string config = Sandbox::Read(box.ConfigDir() + "velko.config");
        s.ask.directories.push_back(box.Path("gone"));
        s.wb.Project().miProjChangeClick();
        QCOMPARE(s.ask.errors.size(), std::size_t(1));
        QVERIFY(s.ask.errors[0].find(box.Path("gone")) != std::string::npos);
        // The current directory is checked along with the caption, since the two must keep
        // pointing at the same project.
        QCOMPARE(std::filesystem::current_path().string(), project);
        QCOMPARE(s.view.caption, "Velko - Project: " + project);
        QCOMPARE(Sandbox::Read(box.ConfigDir() + "velko.config"), config);
        QVERIFY(!Sandbox::Exists(box.Path("gone")));
    }

    void projectFileThatCannotBeWrittenKeepsThePreviousProject() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\n");
        Sandbox::Write(project + "/index.html", "home\n");
        Started s(box, project);
        const std::string config = Sandbox::Read(box.ConfigDir() + "velko.config");
        s.ask.directories.push_back("/proc/self");  // enterable, but nothing can be created there
        // Entering the directory works and creating project.velko fails, so this refusal comes a
        // step later than that of an absent directory. Directory, caption, page and configuration
        // must all still be those of the old project.
        s.wb.Project().miProjChangeClick();
        QCOMPARE(s.ask.errors.size(), std::size_t(1));
        QVERIFY(s.ask.errors[0].find("project.velko") != std::string::npos);
        QCOMPARE(std::filesystem::current_path().string(), project);
        QCOMPARE(s.view.caption, "Velko - Project: " + project);
        QCOMPARE(s.view.panels[0], std::string("index.html"));
        QCOMPARE(s.view.editorText, std::string("home"));
        QVERIFY(!s.view.modified);
        QCOMPARE(Sandbox::Read(box.ConfigDir() + "velko.config"), config);
    }

    void modifiedEditorIsSavedIntoTheOldProjectBeforeChanging() {
        Sandbox box;
        const std::string a = box.Project("a", "index.html\n");
        const std::string b = box.Project("b", "index.html\n");
        Sandbox::Write(b + "/index.html", "b's page\n");
        Started s(box, a);
        s.view.Type("typed in a");
        s.ask.directories.push_back(b);
        s.wb.Project().miProjChangeClick();
        // Both projects have an index.html, so a save made after the change of directory would
        // overwrite the page of b with the text typed in a.
        QCOMPARE(Sandbox::Read(a + "/index.html"), std::string("typed in a\n"));
        QCOMPARE(Sandbox::Read(b + "/index.html"), std::string("b's page\n"));
        QCOMPARE(s.view.editorText, std::string("b's page"));

        // Cancelling re-opens the project, and saves first as well.
        s.view.Type("typed in b");
        // No directory is queued any more, so this click is a cancelled choice.
        s.wb.Project().miProjChangeClick();
        QCOMPARE(Sandbox::Read(b + "/index.html"), std::string("typed in b\n"));
    }

    // A project whose opening fails leaves nothing of the previous project in the editor: the
    // next save writes nothing into the new project.
    void failedOpeningLeavesNoFileToSaveInto() {
        Sandbox box;
        const std::string old = box.Project("old", "index.source\n");
        Sandbox::Write(old + "/index.source", "old page\n");
        const std::string deep = box.Project("deep", "index.source\n\t\t\tdeep.html\n");
        Sandbox::Write(deep + "/index.source", "new page\n");
        // preferences.list as a directory: the preferences cannot be written back.
        const std::string noPrefs = box.Project("noprefs", "index.source\n");
        Sandbox::Write(noPrefs + "/index.source", "third page\n");
        std::filesystem::create_directories(noPrefs + "/preferences.list");

        // The two projects fail at different steps, one at the tree and one at the preferences,
        // and must end in the same state. A new Started in each round starts with an empty error
        // list.
        for (const std::string& next : {deep, noPrefs}) {
            Started s(box, old);
            s.view.Type("old page edited");
            s.ask.directories.push_back(next);
            s.wb.Project().miProjChangeClick();
            QCOMPARE(s.ask.errors.size(), std::size_t(1));
            // The edit is saved into the old project before the next one is opened, so the failure
            // does not cost the typed text.
            QCOMPARE(Sandbox::Read(old + "/index.source"), std::string("old page edited\n"));
            QCOMPARE(s.view.panels[0], std::string("- no file -"));
            QCOMPARE(s.view.editorText, std::string());
            // The caption names the new project despite the error. This differs from a directory
            // that cannot be entered, where the old project stays open.
            QCOMPARE(s.view.caption, "Velko - Project: " + next);

            s.view.Type("typed after the failure");
            s.wb.miEditSaveMenuClick();
            QVERIFY(!Sandbox::Exists(next + "/velko.template"));
            // "page\n" occurs in both "new page\n" and "third page\n", so one check covers either
            // project.
            QVERIFY(Sandbox::Read(next + "/index.source").find("page\n") != std::string::npos);
            QVERIFY(Sandbox::Read(next + "/index.source").find("typed") == std::string::npos);
        }

        // The same at start-up.
        Started started(box, noPrefs);
        QCOMPARE(started.view.panels[0], std::string("- no file -"));
        started.view.Type("typed");
        started.wb.miEditSaveMenuClick();
        QCOMPARE(Sandbox::Read(noPrefs + "/index.source"), std::string("third page\n"));
    }
};

QTEST_GUILESS_MAIN(WorkbenchProjectTest)
#include "workbench_project_test.moc"
