// Opening and saving pages, caret positions and the tree's open handlers.

#include <QtTest>
#include <filesystem>

#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

// Every slot builds its own Sandbox and Started, so files and carets from one test do not reach
// the next. Each drives the workbench through its handlers and then compares three things that can
// differ: the recorded view, the modified flag and the files on disk.
class WorkbenchPagesTest : public QObject {
    Q_OBJECT

  private slots:
    // A listed page without a file gets default text in the editor first and a file later, when
    // the next selection triggers the save.
    void missingPageGetsDefaultContentWrittenWhenMovingOn() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\npage.source\nother.css\n");
        Started s(box, project);
        s.Open("page.source");
        QVERIFY(s.Logged("create file page.source"));
        QCOMPARE(s.view.panels[0], std::string("page.source"));
        // The modified flag is what makes the later save write the default text. Without it the
        // page would be left with no file, as other.css is further down.
        QVERIFY(s.view.modified);
        QVERIFY(!Sandbox::Exists(project + "/page.source"));

        s.view.Select("other.css");
        s.wb.TreeCmds().tvProjectChange();  // selecting saves, it does not open
        QVERIFY(s.Logged("P: Project change: other.css"));
        QCOMPARE(Sandbox::Read(project + "/page.source"),
                 std::string("*pagename*=name of the page\n<!-- Insert variables before and "
                             "sourcecode behind -->\n"
                             "<!-- MarkDown -->\n\n#*pagename*\n\ntext\n"));
        // Panel 0 still names page.source because the selection only saved. The save thus went to
        // the file being left, not to the node newly selected.
        QCOMPARE(s.view.panels[0], std::string("page.source"));

        // A node without a default row stays without a file until something is typed.
        s.wb.OpenSelectedPage();
        // other.css opens empty and unmodified, so moving on to index.html has nothing to save and
        // creates no file.
        QCOMPARE(s.view.editorText, std::string());
        QVERIFY(!s.view.modified);
        s.Open("index.html");
        QVERIFY(!Sandbox::Exists(project + "/other.css"));
    }

    // A .repo node is stored in the repository directory although it is listed in the project. The
    // text gains a final line break on saving, which the editor text does not show.
    void repositoryNodeIsCreatedInTheRepository() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\nclip.repo\n");
        Started s(box, project);
        s.Open("clip.repo");
        QCOMPARE(s.view.editorText, "#You find this repo in " + box.ConfigDir());
        s.Open("index.html");
        QCOMPARE(Sandbox::Read(box.RepoDir() + "clip.repo"),
                 "#You find this repo in " + box.ConfigDir() + "\n");
    }

    // Carets are zero-based (line, column) pairs kept for each file: (2, 4) lies in "3 is long",
    // the third line of a.html. The inner block ends the first session before the second Started
    // reads what it left behind.
    void caretComesBackAndSurvivesARestart() {
        Sandbox box;
        const std::string project = box.Project("site", "a.html\nb.html\n");
        Sandbox::Write(project + "/a.html", "1\n2\n3 is long\n");
        Sandbox::Write(project + "/b.html", "b\n");
        {
            Started s(box, project);
            // a.html is already open here as the first page, so this caret belongs to it and is
            // remembered when b.html opens.
            s.view.SetCaret(2, 4);
            s.Open("b.html");
            QCOMPARE(s.view.caretLine, 0);
            s.view.SetCaret(0, 1);
            s.Open("a.html");
            QCOMPARE(std::make_pair(s.view.caretLine, s.view.caretColumn), std::make_pair(2, 4));

            // The node already open is neither reloaded nor moved.
            Sandbox::Write(project + "/a.html", "changed on disk\n");
            s.view.SetCaret(1, 0);
            s.wb.OpenSelectedPage();
            QCOMPARE(s.view.editorText, std::string("1\n2\n3 is long"));
            QCOMPARE(s.view.caretLine, 1);
            s.Open("b.html");
            QVERIFY(s.wb.FormClose());
        }
        Started again(box, project);
        again.Open("a.html");
        QCOMPARE(std::make_pair(again.view.caretLine, again.view.caretColumn),
                 std::make_pair(0, 0));
        again.Open("b.html");
        QCOMPARE(std::make_pair(again.view.caretLine, again.view.caretColumn),
                 std::make_pair(0, 1));
    }

    void savingPreferencesReopensTheProject() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\npreferences.list\n");
        Sandbox::Write(project + "/index.html", "home\n");
        Started s(box, project);
        s.Open("preferences.list");
        std::string text = s.view.editorText;
        // The lengths match the searched texts: "app_max=0" has 9 characters and "css_menu=menu\n"
        // has 14. Both must be in the editor text, since replace and erase throw when find returns
        // npos.
        text.replace(text.find("app_max=0"), 9, "app_max=1");
        text.erase(text.find("css_menu=menu\n"), 14);
        // The editor text has no final line break, so the new entry brings its own in front.
        s.view.Type(text + "\next_command1=List:ls");
        s.wb.miEditSaveMenuClick();

        QVERIFY(s.view.maximized);
        // Re-opening shows the first page of the project again, so the editor leaves
        // preferences.list even though that was the file saved.
        QCOMPARE(s.view.panels[0], std::string("index.html"));
        QCOMPARE(s.view.editorText, std::string("home"));
        QCOMPARE(s.view.commands.size(), std::size_t(1));
        const std::string saved = Sandbox::Read(project + "/preferences.list");
        // The erased css_menu line returns as a default, and it is appended after the lines
        // already there, hence its place behind ext_command1.
        QVERIFY(saved.ends_with("ext_command1=List:ls\ncss_menu=menu\n"));
    }

    void savingWithNoFileOpenWritesNothing() {
        Sandbox box;
        Started s(box, box.Path("empty"));  // no project: the chooser is cancelled
        QCOMPARE(s.view.panels[0], std::string("- no file -"));
        s.view.Type("typed without a file");
        // Saving without an open file counts as success, so callers that save first are not held
        // up.
        QVERIFY(s.wb.miEditSaveClick().ok);
        // The panel text used as a relative file name would end up in the current directory, so
        // that is where the test looks.
        QVERIFY(!Sandbox::Exists(std::filesystem::current_path() / "- no file -"));
    }

    void unreadableReplacementKeepsTheEditor() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\nnew.source\n");
        Sandbox::Write(project + "/index.html", "keep me\n");
        Started s(box, project);
        // A file that exists but cannot be read, even by root.
        std::filesystem::create_symlink("/proc/self/mem", box.RepoDir() + "source.repo");
        // new.source has no file, so its text has to come from source.repo. When that read fails,
        // index.html must stay open with its text and name still belonging together, or a later
        // save would mix the two.
        s.Open("new.source");
        QCOMPARE(s.ask.errors.size(), std::size_t(1));
        QVERIFY(s.ask.errors[0].find("source.repo") != std::string::npos);
        QCOMPARE(s.view.editorText, std::string("keep me"));
        QCOMPARE(s.view.panels[0], std::string("index.html"));
        QVERIFY(!s.view.modified);
    }

    void failedSaveKeepsTheTextAndStopsWhatAskedForIt() {
        Sandbox box;
        const std::string project = box.Project("site", "index.html\nmissing/page.html\n");
        Sandbox::Write(project + "/index.html", "home\n");
        Started s(box, project);
        // The directory "missing" does not exist, so the page can be opened and typed into but not
        // written.
        s.Open("missing/page.html");
        s.view.Type("precious");
        QVERIFY(!s.wb.miEditSaveClick().ok);
        QCOMPARE(s.ask.errors.size(), std::size_t(1));
        QVERIFY(s.ask.errors[0].find("missing/page.html") != std::string::npos);
        QVERIFY(s.view.modified);

        // Opening another page saves the current one first. As that fails, the switch is dropped
        // and the typed text stays.
        s.Open("index.html");
        QCOMPARE(s.view.editorText, std::string("precious"));
        QCOMPARE(s.view.panels[0], std::string("missing/page.html"));

        // Generating depends on the same save, so no output directory appears.
        s.Generate();
        QVERIFY(!Sandbox::Exists(project + "/website"));

        QVERIFY(!s.wb.FormClose());  // the question is answered No
        // A count of one shows that the failed switch and the failed generation asked nothing; the
        // question comes at closing alone.
        QCOMPARE(s.ask.questions.size(), std::size_t(1));
        QVERIFY(s.ask.questions[0].find("missing/page.html") != std::string::npos);
        s.ask.yesNoAnswers.push_back(true);
        QVERIFY(s.wb.FormClose());
    }

    void treeOpensOnEnterSpaceAndDoubleClick() {
        Sandbox box;
        const std::string project = box.Project("site", "a.html\n\tb.html\nc.html\n");
        Started s(box, project);
        s.view.Select("b.html");
        s.wb.TreeCmds().tvProjectChange();
        // The log gives the path through the parent nodes, while panel 0 below shows the bare node
        // text b.html.
        QVERIFY(s.Logged("P: Project change: a.html/b.html"));
        s.view.focus = "tree";
        // Space opens the page but leaves the focus in the tree. Enter (13) and a double click
        // open it and move the focus to the editor.
        s.wb.TreeCmds().tvProjectKeyPress(' ');
        QCOMPARE(s.view.panels[0], std::string("b.html"));
        QCOMPARE(s.view.focus, std::string("tree"));
        s.view.Select("c.html");
        // A key other than Enter or Space opens nothing, even with a different node selected.
        s.wb.TreeCmds().tvProjectKeyPress('x');
        QCOMPARE(s.view.panels[0], std::string("b.html"));
        s.wb.TreeCmds().tvProjectKeyPress(13);
        QCOMPARE(s.view.panels[0], std::string("c.html"));
        QCOMPARE(s.view.focus, std::string("editor"));
        // Enter with no node selected keeps the editor as it is.
        s.view.selected = kNoNode;
        s.wb.TreeCmds().tvProjectKeyPress(13);
        QCOMPARE(s.view.panels[0], std::string("c.html"));
        QVERIFY(!s.Logged("create file - no file -"));
        s.view.Select("a.html");
        s.view.focus = "tree";
        s.wb.TreeCmds().tvProjectDblClick();
        QCOMPARE(s.view.panels[0], std::string("a.html"));
        QCOMPARE(s.view.focus, std::string("editor"));
    }
};

QTEST_GUILESS_MAIN(WorkbenchPagesTest)
#include "workbench_pages_test.moc"
