// Opening and saving pages, caret positions and the tree's open handlers.

#include <gtest/gtest.h>

#include <filesystem>

#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

// Opening a node that has no file only fills the editor and marks it modified. The file appears
// when the selection moves on, because that saves the modified text.
TEST(WorkbenchPagesTest, MissingPageGetsDefaultContentWrittenWhenMovingOn) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\npage.source\nother.css\n");
    Started s(box, project);
    s.Open("page.source");
    ASSERT_TRUE(s.Logged("create file page.source"));
    ASSERT_EQ(s.view.panels[0], std::string("page.source"));
    ASSERT_TRUE(s.view.modified);
    ASSERT_TRUE(!Sandbox::Exists(project + "/page.source"));

    s.view.Select("other.css");
    s.wb.TreeCmds().tvProjectChange();  // selecting saves, it does not open
    ASSERT_TRUE(s.Logged("P: Project change: other.css"));
    ASSERT_EQ(Sandbox::Read(project + "/page.source"),
              std::string("*pagename*=name of the page\n<!-- Insert variables before and "
                          "sourcecode behind -->\n"
                          "<!-- MarkDown -->\n\n#*pagename*\n\ntext\n"));
    ASSERT_EQ(s.view.panels[0], std::string("page.source"));

    // A node without a default row stays without a file until something is typed.
    s.wb.OpenSelectedPage();
    ASSERT_EQ(s.view.editorText, std::string());
    ASSERT_TRUE(!s.view.modified);
    // Leaving other.css would save a modified text. Its editor is empty and unmodified, so no file
    // may appear.
    s.Open("index.html");
    ASSERT_TRUE(!Sandbox::Exists(project + "/other.css"));
}

TEST(WorkbenchPagesTest, RepositoryNodeIsCreatedInTheRepository) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\nclip.repo\n");
    Started s(box, project);
    s.Open("clip.repo");
    // The editor text has no final newline, while the saved file checked below ends with one:
    // saving adds it. The file goes to the repository directory, not to the project.
    ASSERT_EQ(s.view.editorText, "#You find this repo in " + box.ConfigDir());
    s.Open("index.html");
    ASSERT_EQ(Sandbox::Read(box.RepoDir() + "clip.repo"),
              "#You find this repo in " + box.ConfigDir() + "\n");
}

TEST(WorkbenchPagesTest, CaretComesBackAndSurvivesARestart) {
    Sandbox box;
    const std::string project = box.Project("site", "a.html\nb.html\n");
    Sandbox::Write(project + "/a.html", "1\n2\n3 is long\n");
    Sandbox::Write(project + "/b.html", "b\n");
    {
        Started s(box, project);
        s.view.SetCaret(2, 4);
        s.Open("b.html");
        ASSERT_EQ(s.view.caretLine, 0);
        s.view.SetCaret(0, 1);
        s.Open("a.html");
        ASSERT_EQ(std::make_pair(s.view.caretLine, s.view.caretColumn), std::make_pair(2, 4));

        // The node already open is neither reloaded nor moved.
        Sandbox::Write(project + "/a.html", "changed on disk\n");
        s.view.SetCaret(1, 0);
        s.wb.OpenSelectedPage();
        ASSERT_EQ(s.view.editorText, std::string("1\n2\n3 is long"));
        ASSERT_EQ(s.view.caretLine, 1);
        s.Open("b.html");
        ASSERT_TRUE(s.wb.FormClose());
    }
    Started again(box, project);
    again.Open("a.html");
    ASSERT_EQ(std::make_pair(again.view.caretLine, again.view.caretColumn), std::make_pair(0, 0));
    again.Open("b.html");
    ASSERT_EQ(std::make_pair(again.view.caretLine, again.view.caretColumn), std::make_pair(0, 1));
}

TEST(WorkbenchPagesTest, SavingPreferencesReopensTheProject) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\npreferences.list\n");
    Sandbox::Write(project + "/index.html", "home\n");
    Started s(box, project);
    s.Open("preferences.list");
    std::string text = s.view.editorText;
    // The lengths must match the rows: "app_max=0" has 9 characters, "css_menu=menu" with its
    // newline 14. If a row were absent from the default text, find would return npos and replace
    // or erase would throw.
    text.replace(text.find("app_max=0"), 9, "app_max=1");
    text.erase(text.find("css_menu=menu\n"), 14);
    // The editor text does not end with a newline, so one is needed first to put the command on a
    // row of its own.
    s.view.Type(text + "\next_command1=List:ls");
    s.wb.miEditSaveMenuClick();

    // The window state, the first page and the command list show that the new values were taken up
    // by reopening, without a restart.
    ASSERT_TRUE(s.view.maximized);
    ASSERT_EQ(s.view.panels[0], std::string("index.html"));
    ASSERT_EQ(s.view.editorText, std::string("home"));
    ASSERT_EQ(s.view.commands.size(), std::size_t(1));
    const std::string saved = Sandbox::Read(project + "/preferences.list");
    // The erased css_menu row comes back with its default value, placed after the rows the user
    // left.
    ASSERT_TRUE(saved.ends_with("ext_command1=List:ls\ncss_menu=menu\n"));
}

TEST(WorkbenchPagesTest, SavingWithNoFileOpenWritesNothing) {
    Sandbox box;
    Started s(box, box.Path("empty"));  // no project: the chooser is cancelled
    ASSERT_EQ(s.view.panels[0], std::string("- no file -"));
    s.view.Type("typed without a file");
    // Having nothing to save counts as success, so whatever asked for the save may go on.
    ASSERT_TRUE(s.wb.miEditSaveClick().ok);
    // The panel text is a placeholder. Used as a file name, it would become a relative path in the
    // working directory.
    ASSERT_TRUE(!Sandbox::Exists(std::filesystem::current_path() / "- no file -"));
}

TEST(WorkbenchPagesTest, UnreadableReplacementKeepsTheEditor) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\nnew.source\n");
    Sandbox::Write(project + "/index.html", "keep me\n");
    Started s(box, project);
    // A file that exists but cannot be read, even by root.
    std::filesystem::create_symlink("/proc/self/mem", box.RepoDir() + "source.repo");
    // new.source has no file, so its default content is sought in source.repo. That link leads to
    // the process's own memory, where reading from offset 0 fails because nothing is mapped there.
    s.Open("new.source");
    ASSERT_EQ(s.ask.errors.size(), std::size_t(1));
    ASSERT_TRUE(s.ask.errors[0].find("source.repo") != std::string::npos);
    ASSERT_EQ(s.view.editorText, std::string("keep me"));
    ASSERT_EQ(s.view.panels[0], std::string("index.html"));
    // The editor must also stay unmodified, otherwise the next move would write index.html again.
    ASSERT_TRUE(!s.view.modified);
}

TEST(WorkbenchPagesTest, FailedSaveKeepsTheTextAndStopsWhatAskedForIt) {
    Sandbox box;
    const std::string project = box.Project("site", "index.html\nmissing/page.html\n");
    Sandbox::Write(project + "/index.html", "home\n");
    Started s(box, project);
    // The directory missing does not exist. Opening the page still works, since nothing is written
    // yet, but saving it fails.
    s.Open("missing/page.html");
    s.view.Type("precious");
    ASSERT_TRUE(!s.wb.miEditSaveClick().ok);
    ASSERT_EQ(s.ask.errors.size(), std::size_t(1));
    ASSERT_TRUE(s.ask.errors[0].find("missing/page.html") != std::string::npos);
    ASSERT_TRUE(s.view.modified);

    // Opening another page saves first. That save fails again, so the editor keeps both its text
    // and its page.
    s.Open("index.html");
    ASSERT_EQ(s.view.editorText, std::string("precious"));
    ASSERT_EQ(s.view.panels[0], std::string("missing/page.html"));

    // Generate also saves first, and the failure stops it before the output directory is made.
    s.Generate();
    ASSERT_TRUE(!Sandbox::Exists(project + "/website"));

    ASSERT_TRUE(!s.wb.FormClose());  // the question is answered No
    // This is the first question so far: opening and generating just stop, and only closing asks.
    // Once a Yes is queued, the same call closes despite the unsaved text.
    ASSERT_EQ(s.ask.questions.size(), std::size_t(1));
    ASSERT_TRUE(s.ask.questions[0].find("missing/page.html") != std::string::npos);
    s.ask.yesNoAnswers.push_back(true);
    ASSERT_TRUE(s.wb.FormClose());
}

TEST(WorkbenchPagesTest, TreeOpensOnEnterSpaceAndDoubleClick) {
    Sandbox box;
    // The tab puts b.html under a.html. The log gives the path a.html/b.html, the panel only
    // b.html.
    const std::string project = box.Project("site", "a.html\n\tb.html\nc.html\n");
    Started s(box, project);
    s.view.Select("b.html");
    s.wb.TreeCmds().tvProjectChange();
    ASSERT_TRUE(s.Logged("P: Project change: a.html/b.html"));
    s.view.focus = "tree";
    // Space opens the page but leaves the focus in the tree. Enter, key 13, and a double click
    // also move it to the editor.
    s.wb.TreeCmds().tvProjectKeyPress(' ');
    ASSERT_EQ(s.view.panels[0], std::string("b.html"));
    ASSERT_EQ(s.view.focus, std::string("tree"));
    s.view.Select("c.html");
    // Any other key must leave b.html open although c.html is selected.
    s.wb.TreeCmds().tvProjectKeyPress('x');
    ASSERT_EQ(s.view.panels[0], std::string("b.html"));
    s.wb.TreeCmds().tvProjectKeyPress(13);
    ASSERT_EQ(s.view.panels[0], std::string("c.html"));
    ASSERT_EQ(s.view.focus, std::string("editor"));
    // Enter with no node selected keeps the editor as it is.
    s.view.selected = kNoNode;
    s.wb.TreeCmds().tvProjectKeyPress(13);
    ASSERT_EQ(s.view.panels[0], std::string("c.html"));
    ASSERT_TRUE(!s.Logged("create file - no file -"));
    s.view.Select("a.html");
    // The focus is put back by hand, since Enter left it in the editor and the double click has to
    // be seen moving it.
    s.view.focus = "tree";
    s.wb.TreeCmds().tvProjectDblClick();
    ASSERT_EQ(s.view.panels[0], std::string("a.html"));
    ASSERT_EQ(s.view.focus, std::string("editor"));
}
