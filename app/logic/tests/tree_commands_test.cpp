// The project tree's commands: moves, drop, insert, delete, rename, expand and collapse, Show
// and Tidy up, each checked by its log lines and the project.velko bytes it leaves on disk.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>

#include "program_commands.h"
#include "site_facts.h"
#include "started_workbench.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

using Lines = std::vector<std::string>;

namespace {

// A started workbench in a project with the given project.velko; the log lines written after
// it started are taken out with Take().
struct Site {
    // Must stay the first member: project is made inside it, and members are destroyed in reverse
    // order, so the workbench is gone before the directory is removed.
    Sandbox box;
    std::string project;
    std::unique_ptr<Started> s;
    // Index of the first log line that Take() has not handed out yet.
    std::size_t mark = 0;

    explicit Site(const std::string& projectFile,
                  const std::vector<std::pair<std::string, std::string>>& files = {})
        : project(box.Project("site", projectFile)) {
        // The files are written before the workbench starts, so it finds them in place when it
        // opens the project.
        for (const auto& [name, bytes] : files) Sandbox::Write(project + "/" + name, bytes);
        s = std::make_unique<Started>(box, project);
        // Files the commands put in the trash land here, which lets a test read them back and tell
        // trashing from plain removal.
        s->ask.trashDir = box.Path("trash");
        // Skips the lines logged while starting, so the first Take() holds just what the test
        // itself caused.
        mark = s->view.logLines.size();
    }
    TreeCommands& Cmd() { return s->wb.TreeCmds(); }
    Lines Take() {
        // Returns the lines from mark to the end, then moves mark there; a second call with no
        // command between gives an empty list.
        Lines lines(s->view.logLines.begin() + long(mark), s->view.logLines.end());
        mark = s->view.logLines.size();
        return lines;
    }
    std::string ProjectFile() const { return Sandbox::Read(project + "/project.velko"); }
    std::string File(const std::string& name) const { return project + "/" + name; }
    // Relative to the project directory and ending in a slash, "website/" in these tests, so Out()
    // can append a name directly: Out("a.html") is website/a.html in the project.
    std::string OutputDir() const { return s->wb.Preferences().outputDir; }
    std::string Out(const std::string& name) const { return File(OutputDir() + name); }
    // Returns the first match in tree order, so of two nodes with the same text the later one
    // cannot be reached this way. A text without a node gives kNoNode, which the tables use by
    // passing "".
    NodeId Node(const std::string& text) const {
        const PageTree& tree = s->wb.Tree();
        for (NodeId node : tree.InTreeOrder())
            if (tree.Text(node) == text) return node;
        return kNoNode;
    }
    // Select("") leaves nothing selected, because Node("") finds no node in the trees used here.
    void Select(const std::string& text) { s->view.selected = Node(text); }
};

// Written with bare LF, while the workbench saves project.velko with CRLF. The line ends therefore
// show whether a command wrote the file, even when the tree itself did not change.
const std::string kFourNodes = "a\n\tb\n\tc\nd\n";

}  // namespace

TEST(TreeCommandsTest, MovesLogAndSaveOrDoNothing) {
    struct Case {
        std::string selected;
        // A pointer to member lets one table drive the four move commands.
        void (TreeCommands::*command)();
        Lines lines;
        std::string projectFile;  // "" : not written
    };
    // Moving to the parents puts the node directly before its former parent: c under a becomes c,
    // a. Moving to the childs makes it the last child of the sibling above: d goes below c inside
    // a. The End Editing line gives the path after the move. The last rows have nowhere to go,
    // such as b up as first child or a with no sibling above it, and must neither log nor save.
    const Case cases[] = {
        {"c",
         &TreeCommands::pmiProjectUpClick,
         {"P: c moved up", "P: End Editing: a/c", "P: project.velko saved"},
         "a\r\n\tc\r\n\tb\r\nd\r\n"},
        {"b",
         &TreeCommands::pmiProjectDownClick,
         {"P: b moved down", "P: End Editing: a/b", "P: project.velko saved"},
         "a\r\n\tc\r\n\tb\r\nd\r\n"},
        {"c",
         &TreeCommands::pmiProjectParentClick,
         {"P: c moved to parents", "P: End Editing: c", "P: project.velko saved"},
         "c\r\na\r\n\tb\r\nd\r\n"},
        {"b",
         &TreeCommands::pmiProjectParentClick,
         {"P: b moved to parents", "P: End Editing: b", "P: project.velko saved"},
         "b\r\na\r\n\tc\r\nd\r\n"},
        {"d",
         &TreeCommands::pmiProjectChildClick,
         {"P: d moved to childs", "P: End Editing: a/d", "P: project.velko saved"},
         "a\r\n\tb\r\n\tc\r\n\td\r\n"},
        {"b", &TreeCommands::pmiProjectUpClick, {}, ""},
        {"c", &TreeCommands::pmiProjectDownClick, {}, ""},
        {"a", &TreeCommands::pmiProjectParentClick, {}, ""},
        {"a", &TreeCommands::pmiProjectChildClick, {}, ""},
        {"", &TreeCommands::pmiProjectUpClick, {}, ""},
    };
    for (const Case& c : cases) {
        // A fresh project for each row, so no move starts from the result of an earlier one.
        Site site(kFourNodes);
        site.Select(c.selected);
        (site.Cmd().*c.command)();
        ASSERT_EQ(site.Take(), c.lines);
        // A row that expects no write compares with the LF text, so a needless save of an
        // unchanged tree would fail here.
        ASSERT_EQ(site.ProjectFile(), c.projectFile.empty() ? kFourNodes : c.projectFile);
    }
}

TEST(TreeCommandsTest, DropMovesByTargetAndRelation) {
    struct Case {
        std::string node, target;
        MoveRelation relation;
        Lines lines;
        std::string projectFile;  // "" : not written
    };
    // Before and Behind make the node a sibling of the target, at the target's level: b dropped
    // behind d leaves a and becomes a top-level node. AsChild puts it one level below the target.
    // Unlike the menu moves, a drop logs no End Editing line.
    const Case cases[] = {
        {"d",
         "b",
         MoveRelation::AsChild,
         {"P: d moved to b as child", "P: project.velko saved"},
         "a\r\n\tb\r\n\t\td\r\n\tc\r\n"},
        {"d",
         "b",
         MoveRelation::Before,
         {"P: d moved before b", "P: project.velko saved"},
         "a\r\n\td\r\n\tb\r\n\tc\r\n"},
        {"b",
         "d",
         MoveRelation::Behind,
         {"P: b moved behind d", "P: project.velko saved"},
         "a\r\n\tc\r\nd\r\nb\r\n"},
        // Into its own subtree: nothing moves, the line and the save still happen.
        {"a",
         "c",
         MoveRelation::AsChild,
         {"P: a moved to c as child", "P: project.velko saved"},
         "a\r\n\tb\r\n\tc\r\nd\r\n"},
        {"b", "", MoveRelation::Before, {"P: project.velko saved"}, "a\r\n\tb\r\n\tc\r\nd\r\n"},
        {"b", "b", MoveRelation::AsChild, {}, ""},  // onto itself
    };
    for (const Case& c : cases) {
        Site site(kFourNodes);
        // A target of "" arrives as kNoNode: nothing moves and no move line is logged, but the
        // file is still saved and turns to CRLF. A drop of b onto itself ends before the save.
        site.Cmd().tvProjectDragDrop(site.Node(c.node), site.Node(c.target), c.relation);
        ASSERT_EQ(site.Take(), c.lines);
        ASSERT_EQ(site.ProjectFile(), c.projectFile.empty() ? kFourNodes : c.projectFile);
    }
}

TEST(TreeCommandsTest, ExpandAndCollapseTheSelectedNode) {
    Site site(kFourNodes);
    // With nothing selected, the first expand call must not reach the view; the list checked below
    // would otherwise start with an extra entry.
    site.s->view.selected = kNoNode;
    site.Cmd().pmiProjectExpandClick();
    site.Select("a");
    site.Cmd().pmiProjectExpandClick();
    site.Cmd().pmiProjectExpandAllClick();
    site.Cmd().pmiProjectCollapseClick();
    const std::string a = std::to_string(site.Node("a"));
    // The view is told the node's id and not its text, so the id is looked up to build the
    // expected calls.
    ASSERT_EQ(site.s->view.treeCalls, Lines({"expand " + a, "expand all " + a, "collapse " + a}));
    ASSERT_EQ(site.Take(), Lines());
    // Expanding and collapsing change the display alone: the file still has its LF line ends, so
    // it was not saved.
    ASSERT_EQ(site.ProjectFile(), kFourNodes);
}

TEST(TreeCommandsTest, InsertAddsTheChosenNodeLastOnTheSelectedLevel) {
    struct Case {
        std::string selected;
        // Position in the insert chooser. In this table 0 gives new.source, 5 velko.template, 7
        // new.css and 9 a repository entry, the one that asks more.
        int item;
        // Queued replies to yes/no questions, followed by queued results of the file chooser,
        // where nullopt stands for a cancelled one.
        std::deque<bool> answers;
        std::deque<std::optional<std::string>> files;
        Lines lines;
        std::string projectFile;
    };
    const std::string tree = "a\n\tb\nc\n";
    // The new node goes to the end of the selected node's level: with b selected it follows b
    // inside a, and with nothing selected it ends the top level. The End Editing line names the
    // selected node, not the new one. From a chosen /elsewhere/site.repo just the file name
    // becomes the node text.
    const Case cases[] = {
        {"c",
         0,
         {},
         {},
         {"P: insert entry …", "P: … new.source inserted", "P: End Editing: c",
          "P: project.velko saved"},
         "a\r\n\tb\r\nc\r\nnew.source\r\n"},
        {"b",
         7,
         {},
         {},
         {"P: insert entry …", "P: … new.css inserted", "P: End Editing: a/b",
          "P: project.velko saved"},
         "a\r\n\tb\r\n\tnew.css\r\nc\r\n"},
        {"",
         5,
         {},
         {},
         {"P: insert entry …", "P: … velko.template inserted",
          "P: End Editing: ", "P: project.velko saved"},
         "a\r\n\tb\r\nc\r\nvelko.template\r\n"},
        {"c",
         9,
         {false},
         {},
         {"P: insert entry …", "P: … new.repo inserted", "P: End Editing: c",
          "P: project.velko saved"},
         "a\r\n\tb\r\nc\r\nnew.repo\r\n"},
        {"c",
         9,
         {true},
         {"/elsewhere/site.repo"},
         {"P: insert entry …", "P: … site.repo inserted", "P: End Editing: c",
          "P: project.velko saved"},
         "a\r\n\tb\r\nc\r\nsite.repo\r\n"},
        // The file chooser cancelled: no node, the line names the selected node.
        {"b",
         9,
         {true},
         {std::nullopt},
         {"P: insert entry …", "P: … b inserted", "P: End Editing: a/b", "P: project.velko saved"},
         "a\r\n\tb\r\nc\r\n"},
    };
    for (const Case& c : cases) {
        Site site(tree);
        site.Select(c.selected);
        site.s->ask.insertTypes = {c.item};
        site.s->ask.yesNoAnswers = c.answers;
        site.s->ask.files = c.files;
        site.Cmd().pmiProjectInsertClick();
        ASSERT_EQ(site.Take(), c.lines);
        ASSERT_EQ(site.ProjectFile(), c.projectFile);
        // Item 9 asks whether to take an existing repository. No inserts new.repo without a file
        // chooser, which is why the request is checked in the rows that queue a file.
        if (c.item == 9) {
            ASSERT_EQ(site.s->ask.questions, Lines({"Insert entry|Insert exiting repository?"}));
            if (!c.files.empty()) {
                // The file chooser has to start in the repository directory and offer repository
                // files.
                ASSERT_EQ(site.s->ask.fileRequests,
                          Lines({"|" + site.box.RepoDir() + "|Velko Repository (*.repo)"}));
            }
        }
    }

    // Every item's text; the same one twice gives two nodes.
    Site site("");
    // Item 5 is left out, as the table above covers it. With an empty tree and no selection, the
    // nodes line up on the top level in the order they were inserted.
    site.s->ask.insertTypes = {0, 1, 2, 3, 4, 6, 7, 8, 0};
    for (std::size_t i = 0; i < 9; ++i) site.Cmd().pmiProjectInsertClick();
    ASSERT_EQ(site.ProjectFile(),
              std::string("new.source\r\nnew.div\r\nnew.html\r\nvariables.list\r\nobjects.list\r\n"
                          "autocomplete.list\r\nnew.css\r\nnew.js\r\nnew.source\r\n"));
    // An aborted chooser does nothing.
    site.Take();
    // The nine calls have used up the queued types, so this tenth one meets a chooser without a
    // choice.
    site.Cmd().pmiProjectInsertClick();
    ASSERT_EQ(site.Take(), Lines());
}

TEST(TreeCommandsTest, DeleteAsksTwiceAndRemovesTheNodesFiles) {
    // The files cover what a delete may touch: page files, a cache file, and two names that
    // ../up.source would lead to outside the output and cache places.
    Site site("index.source\nabout.source\n\tchild.source\nstyle.css\n../up.source\n",
              {{"index.source", "home"},
               {"about.source", "about"},
               {"child.source", "child"},
               {"about.source_cached", "cache"},
               {"style.css", "css"},
               {"up.html", "not an output file"},
               {"../up.source_cached", "not a cache file"}});
    // The output directory holds both a generated page and a copy under the source's own name;
    // deleting the node has to remove both.
    Sandbox::Write(site.Out("about.html"), "out");
    Sandbox::Write(site.Out("about.source"), "copy");
    Sandbox::Write(site.box.Path("up.source"), "up");
    // Open also selects the node, so the delete click below acts on the page in the editor.
    site.s->Open("index.source");
    site.Take();
    FakeInteraction& ask = site.s->ask;

    // The page in the editor is never deleted.
    site.Cmd().pmiProjectDeleteClick();
    ASSERT_EQ(ask.messages, Lines({"P: couldn't delete opened file!"}));
    ASSERT_TRUE(ask.questions.empty());

    // No to the first question: nothing happens.
    site.Select("about.source");
    // No answer is queued here, which counts as No.
    site.Cmd().pmiProjectDeleteClick();
    const std::string about = site.File("about.source");
    ASSERT_EQ(ask.questions, Lines({"Project|Delete entry \"" + about + "\"?"}));
    ASSERT_EQ(site.Take(), Lines());

    // The recorder keeps adding questions, so the earlier one is cleared before the full list is
    // compared.
    ask.questions.clear();
    // The first Yes is for the entry, the second for its file.
    ask.yesNoAnswers = {true, true};
    site.Cmd().pmiProjectDeleteClick();
    const std::string out = site.OutputDir();
    ASSERT_EQ(ask.questions, Lines({"Project|Delete entry \"" + about + "\"?",
                                    "File|Delete file \"" + about + "\"?"}));
    // The html-file line names the node's text although the file removed is about.html. Removing
    // the cache file logs nothing, and the End Editing path is empty because the selected node is
    // gone.
    ASSERT_EQ(site.Take(),
              Lines({"P: delete entry …", "P:   file: about.source deleted",
                     "P:   file: " + out + "about.source deleted",
                     "P:   html-file: " + out + "about.source deleted", "p: … about.source deleted",
                     "P: End Editing: ", "P: project.velko saved"}));
    // child.source leaves the tree together with its parent, without a question of its own.
    ASSERT_EQ(site.ProjectFile(), std::string("index.source\r\nstyle.css\r\n../up.source\r\n"));
    // The page file is in the trash; generated files are gone; the child's file stays.
    ASSERT_EQ(Sandbox::Read(site.box.Path("trash/about.source")), std::string("about"));
    ASSERT_TRUE(!Sandbox::Exists(about));
    ASSERT_TRUE(!Sandbox::Exists(site.Out("about.html")));
    ASSERT_TRUE(!Sandbox::Exists(site.Out("about.source")));
    // The cache file has no log line, so its removal can be seen only on disk.
    ASSERT_TRUE(!Sandbox::Exists(site.File("about.source_cached")));
    ASSERT_TRUE(Sandbox::Exists(site.File("child.source")));

    // No to the file: the node goes, the file stays.
    ask.yesNoAnswers = {true, false};
    site.Select("style.css");
    site.Cmd().pmiProjectDeleteClick();
    const std::string style = site.File("style.css");
    ASSERT_EQ(site.Take(), Lines({"P: delete entry …", "p: … style.css deleted",
                                  "P: End Editing: ", "P: project.velko saved"}));
    // The log above has no file line either, so the No is visible both there and in the untouched
    // bytes.
    ASSERT_EQ(Sandbox::Read(style), std::string("css"));

    // A node outside the project: its page file is asked about by its full path; the
    // output and cache names it would give lie outside their directories and stay.
    ask.yesNoAnswers = {true, true};
    site.Select("../up.source");
    site.Cmd().pmiProjectDeleteClick();
    const std::string up = site.File("../up.source");
    ASSERT_EQ(site.Take(),
              Lines({"P: delete entry …", "P:   file: ../up.source deleted",
                     "p: … ../up.source deleted", "P: End Editing: ", "P: project.velko saved"}));
    // Joining the output directory with the page's name gives website/../up.html, which is this
    // up.html in the project. Removing files by joined names alone would delete it.
    ASSERT_EQ(Sandbox::Read(site.File("up.html")), std::string("not an output file"));
    ASSERT_EQ(Sandbox::Read(site.File("../up.source_cached")), std::string("not a cache file"));
    ASSERT_EQ(site.ProjectFile(), std::string("index.source\r\n"));
}

TEST(TreeCommandsTest, RenameMovesTheFilesAlong) {
    // reference.list holds the same page twice in different case, to show which entry a rename
    // changes.
    Site site("index.source\nabout.source\nstyle.css\n",
              {{"index.source", "home"},
               {"about.source", "about"},
               {"about.source_cached", "cache"},
               {"style.css", "css"},
               {"reference.list", "ABOUT.SOURCE\nIndex.source\nabout.source\n"}});
    Sandbox::Write(site.Out("about.html"), "about page");
    Sandbox::Write(site.Out("style.css"), "css copy");
    site.s->Open("index.source");
    site.Select("about.source");
    // The command just asks the view to start editing the text; the files move later, when
    // tvProjectEdited receives the new name.
    site.Cmd().pmiProjectRenameClick();
    ASSERT_EQ(site.s->view.treeCalls,
              Lines({"rename " + std::to_string(site.Node("about.source"))}));
    site.Take();

    const std::string out = site.OutputDir();
    // True tells the caller that the new text was accepted; the tree, the files and project.velko
    // have been updated by then.
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("about.source"), "info.source"));
    // The reference and html-file lines still carry the old node text, though the page on disk
    // goes from about.html to info.html.
    ASSERT_EQ(site.Take(),
              Lines({"P: rename about.source …", "P:   file about.source renamed to info.source",
                     "P:   referenz about.source renamed",
                     "P:   html-file about.source in " + out + " renamed", "P: … done",
                     "P: End Editing: info.source", "P: project.velko saved"}));
    ASSERT_EQ(site.ProjectFile(), std::string("index.source\r\ninfo.source\r\nstyle.css\r\n"));
    ASSERT_EQ(Sandbox::Read(site.File("info.source")), std::string("about"));
    // The cache file of the old name must not stay behind, as no node would name it any more.
    ASSERT_TRUE(!Sandbox::Exists(site.File("about.source_cached")));
    // The first entry that matches without regard to case is replaced, here ABOUT.SOURCE. The
    // later exact about.source stays as it was.
    ASSERT_EQ(Sandbox::Read(site.File("reference.list")),
              std::string("info.source\nIndex.source\nabout.source\n"));
    ASSERT_EQ(Sandbox::Read(site.Out("info.html")), std::string("about page"));

    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("style.css"), "main.css"));
    // A style sheet lies in the output directory under its own name, so the line says file and not
    // html-file.
    ASSERT_TRUE(site.s->Logged("P:   file style.css in " + out + " renamed"));
    ASSERT_EQ(Sandbox::Read(site.Out("main.css")), std::string("css copy"));

    // The open page: the status bar follows it.
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("index.source"), "home.source"));
    // index.source is the page in the editor, so its panel has to show the new name at once.
    ASSERT_EQ(site.s->view.panels[0], std::string("home.source"));
    ASSERT_EQ(Sandbox::Read(site.File("home.source")), std::string("home"));
}

TEST(TreeCommandsTest, RefusedRenamesKeepTheOldTextAndStillSave) {
    struct Case {
        std::string newText;
        std::deque<bool> answers;
        std::string error;
    };
    // The empty name fails before anything is asked. a.md fails because the question about the
    // changed extension is answered No. stray.source has a file but no node, so the disk has to be
    // checked as well as the tree. The last row fails because its folder does not exist.
    const Case cases[] = {
        {"", {}, "P: error: empty filename"},
        {"a.md", {false}, "P: error: extensions different"},
        // Never onto an existing file.
        {"stray.source", {}, "P: error: illegal filename"},
        {"missing-dir/b.source", {}, "P: error: illegal filename"},
    };
    for (const Case& c : cases) {
        Site site("a.source\ntaken.source\n",
                  {{"a.source", "a"}, {"taken.source", "taken"}, {"stray.source", "stray"}});
        site.s->ask.yesNoAnswers = c.answers;
        // False means the new text is not taken over, so the node keeps a.source.
        ASSERT_TRUE(!site.Cmd().tvProjectEdited(site.Node("a.source"), c.newText));
        ASSERT_EQ(site.Take(), Lines({"P: rename a.source …", c.error, "P: End Editing: a.source",
                                      "P: project.velko saved"}));
        // The CRLF line ends show that the file was rewritten even though the rename was refused.
        ASSERT_EQ(site.ProjectFile(), std::string("a.source\r\ntaken.source\r\n"));
        ASSERT_EQ(Sandbox::Read(site.File("a.source")), std::string("a"));
        ASSERT_EQ(Sandbox::Read(site.File("taken.source")), std::string("taken"));
        // The stray file must keep its own bytes: a plain rename() would have replaced it without
        // an error.
        ASSERT_EQ(Sandbox::Read(site.File("stray.source")), std::string("stray"));
        if (c.newText == "stray.source") {
            ASSERT_TRUE(site.s->ask.errors.at(0).find("exists already") != std::string::npos);
        }
    }
    // A source that does not exist is reported as false rather than by an exception.
    ASSERT_TRUE(RenameNoReplace("/nonexistent/x", "/nonexistent/y") == false);
}

TEST(TreeCommandsTest, RenameWithoutFileRenamesTheNode) {
    Site site("nofile.source\n");
    // A missing page file does not stop the rename: the node takes the new text and the log says
    // that there was no file to move.
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("nofile.source"), "x.source"));
    ASSERT_EQ(site.Take(),
              Lines({"P: rename nofile.source …", "P: … done, but file does not exists",
                     "P: End Editing: x.source", "P: project.velko saved"}));
    ASSERT_EQ(site.ProjectFile(), std::string("x.source\r\n"));

    // A cancelled edit logs and writes nothing.
    site.Take();
    // The second argument marks the edit as cancelled. The End Editing line still appears, but no
    // save line follows it.
    site.Cmd().tvProjectEditingEnd(site.Node("x.source"), true);
    ASSERT_EQ(site.Take(), Lines({"P: End Editing: x.source"}));
}

// Blanks around an entered name are dropped; a name project.velko cannot hold, or one that
// leaves the project (or repository) directory, is refused with a message naming it.
TEST(TreeCommandsTest, RenameRefusesNamesTheProjectFileCannotHoldOrThatLeave) {
    struct Case {
        std::string entered;
        std::string result;  // the node text afterwards
        std::string error;   // part of the message box, "" for none
    };
    // Spaces at either end are dropped, but the line break at the end of "b.source\n" is refused,
    // not trimmed. Leaving the directory is judged by where the path ends: in docs/../../x.source
    // the first .. cancels docs and the second steps out of the project.
    const Case cases[] = {
        {" page2.source", "page2.source", ""},
        {"page2.source  ", "page2.source", ""},
        {"a\tb.source", "a.source", "holds a TAB"},
        {"b.source\n", "a.source", "holds a line break"},
        {"pasted\r\nname.source", "a.source", "holds a line break"},
        {"bell\x07.source", "a.source", "holds a control character"},
        {"../x.source", "a.source", "out of the project directory"},
        {"/tmp/x.source", "a.source", "out of the project directory"},
        {"docs/../../x.source", "a.source", "out of the project directory"},
    };
    for (const Case& c : cases) {
        Site site("index.source\n\ta.source\n", {{"a.source", "a"}});
        const bool accepted = site.Cmd().tvProjectEdited(site.Node("a.source"), c.entered);
        // The rows without an error text are exactly the ones that must be accepted.
        ASSERT_EQ(accepted, c.error.empty());
        ASSERT_TRUE(site.Node(c.result) != kNoNode);
        // After a refusal result is a.source, so this also checks that the file has not moved.
        ASSERT_EQ(Sandbox::Read(site.File(c.result)), std::string("a"));
        // The node keeps its place one level below index.source whether or not the name is taken.
        ASSERT_EQ(site.ProjectFile(), "index.source\r\n\t" + c.result + "\r\n");
        if (c.error.empty()) {
            ASSERT_TRUE(site.s->ask.errors.empty());
        } else {
            ASSERT_EQ(site.s->ask.errors.size(), std::size_t(1));
            ASSERT_TRUE(site.s->ask.errors[0].find(c.error) != std::string::npos)
                << site.s->ask.errors[0];
            // The log carries a general line for these refusals; the precise reason is in the
            // message box alone.
            ASSERT_TRUE(site.s->Logged("P: error: illegal filename"));
        }
    }
    // A repository name stays in the repository directory.
    Site site("a.repo\n");
    // The node has no file here, so the refusal depends on the name and not on a failed move.
    ASSERT_TRUE(!site.Cmd().tvProjectEdited(site.Node("a.repo"), "../b.repo"));
    ASSERT_TRUE(site.s->ask.errors.at(0).find("out of the repository directory") !=
                std::string::npos);
}

// A name is refused, whether or not the node has a file, when it names a file Velko keeps for
// itself, a directory, the output directory or a file in it, or the file of another node: the
// node keeps its text, no file moves, and the message names the text and says why.
TEST(TreeCommandsTest, RenameRefusesVelkosFilesDirectoriesTheOutputAndAnotherEntrysFile) {
    struct Case {
        std::string entered, said;
    };
    // Names are compared by the file they lead to. ghost.source matches the node
    // sub/../ghost.source although neither has a file, and link.source is a link to taken.source.
    // For the output directory, the directory itself and a path inside it get different messages.
    std::vector<Case> cases = {
        {"sub", "is a directory"},
        {"./sub/", "is a directory"},
        {".", "is a directory"},
        {"website", "is the output directory website/"},
        {"./website/", "is the output directory website/"},
        {"website/about.html", "lies in the output directory website/"},
        {"./website//x.css", "lies in the output directory website/"},
        {"taken.source", "names the file of another entry, \"taken.source\""},
        {"./taken.source", "names the file of another entry, \"taken.source\""},
        {"ghost.source", "names the file of another entry, \"sub/../ghost.source\""},
        {"link.source", "names the file of another entry, \"taken.source\""},
    };
    // Taking the names from KeptProjectFiles() covers a new entry there without a change here. The
    // plain spelling checks the general reason, the one with "./" checks that the message also
    // tells what the file holds.
    for (const KeptFile& kept : KeptProjectFiles()) {
        cases.push_back({std::string(kept.name), "a file Velko keeps for itself"});
        cases.push_back({"./" + std::string(kept.name), std::string(kept.holds)});
    }
    const std::string tree = "a.source\nnofile.source\ntaken.source\nsub/../ghost.source\n";
    // One node has a file and the other has none, because the name must be refused even when there
    // is nothing to move.
    for (const std::string node : {"a.source", "nofile.source"}) {
        for (const Case& c : cases) {
            // Writing sub/keep creates the directory sub, which the first rows and the path
            // sub/../ghost.source need.
            Site site(tree, {{"a.source", "a"}, {"taken.source", "taken"}, {"sub/keep", ""}});
            std::filesystem::create_symlink("taken.source", site.File("link.source"));
            // Gives the log known bytes, so the check at the end of the loop can show that no
            // rename replaced it.
            Sandbox::Write(site.File("velko_debug.log"), "log");
            ASSERT_TRUE(!site.Cmd().tvProjectEdited(site.Node(node), c.entered)) << c.entered;
            ASSERT_EQ(site.Take(), Lines({"P: rename " + node + " …", "P: error: illegal filename",
                                          "P: End Editing: " + node, "P: project.velko saved"}))
                << c.entered;
            ASSERT_EQ(site.ProjectFile(),
                      "a.source\r\nnofile.source\r\ntaken.source\r\n"
                      "sub/../ghost.source\r\n");
            ASSERT_EQ(site.s->ask.errors.size(), std::size_t(1));
            const std::string& error = site.s->ask.errors[0];
            // The message quotes the text as entered, so "./sub/" is not shortened to "sub".
            ASSERT_TRUE(error.starts_with("\"" + c.entered + "\" ")) << error;
            ASSERT_TRUE(error.find(c.said) != std::string::npos) << error;
            // The refusal comes before the question about a changed extension, which a name such
            // as "sub" would otherwise raise.
            ASSERT_TRUE(site.s->ask.questions.empty());
            ASSERT_EQ(Sandbox::Read(site.File("a.source")), std::string("a"));
            ASSERT_EQ(Sandbox::Read(site.File("taken.source")), std::string("taken"));
            ASSERT_EQ(Sandbox::Read(site.File("velko_debug.log")), std::string("log"));
        }
    }
    // A name in a subfolder, and another spelling of the node's own file, are accepted; the
    // file stays where it is for the second.
    Site site("a.source\nb.source\n", {{"a.source", "a"}, {"sub/keep", ""}});
    // Source and target are the same file here, so the check against existing files must not
    // refuse it; the node text changes and the file does not.
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("a.source"), "./a.source"));
    ASSERT_EQ(Sandbox::Read(site.File("a.source")), std::string("a"));
    // b.source has no file, but the folder sub exists, so the node may take the name.
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("b.source"), "sub/b.source"));
    ASSERT_EQ(site.ProjectFile(), std::string("./a.source\r\nsub/b.source\r\n"));
    ASSERT_TRUE(site.s->ask.errors.empty());
}

// A rename that takes a file out of the repository, or puts one into it, asks first with both
// full paths; No leaves node and file as they were.
TEST(TreeCommandsTest, RenameBetweenProjectAndRepositoryAsksFirst) {
    struct Case {
        std::string from, to;
        bool intoRepository;
    };
    // A .repo name lies in the repository directory and other names in the project, so changing
    // the extension is what moves the file: clip.repo goes out of the repository and
    // velko.template goes in as one.repo.
    const Case cases[] = {{"clip.repo", "clip.source", false},
                          {"velko.template", "one.repo", true}};
    for (const Case& c : cases) {
        for (const bool yes : {false, true}) {
            Site site("index.source\n" + c.from + "\n", {{"velko.template", "template"}});
            Sandbox::Write(site.box.RepoDir() + "clip.repo", "shared");
            // Both paths come from the workbench itself and are taken before the rename, while the
            // old node text is still valid.
            const std::string oldFile = site.s->wb.PageFilePath(c.from);
            const std::string newFile = site.s->wb.PageFilePath(c.to);
            // The bytes are kept now, since after a Yes the old path can no longer be read.
            const std::string bytes = Sandbox::Read(oldFile);
            FakeInteraction& ask = site.s->ask;
            ask.yesNoAnswers = {true, yes};  // the extension, then the move
            ASSERT_EQ(site.Cmd().tvProjectEdited(site.Node(c.from), c.to), yes);
            ASSERT_EQ(ask.questions.size(), std::size_t(2));
            ASSERT_EQ(ask.questions[0], std::string("Entry|Rename extension?"));
            const std::string& question = ask.questions[1];
            ASSERT_TRUE(question.starts_with("Move file|Move ")) << question;
            // weakly_canonical resolves links in the temporary path and accepts a missing file,
            // which matters because oldFile is gone after a Yes and newFile does not exist after a
            // No.
            ASSERT_TRUE(question.find(std::filesystem::weakly_canonical(oldFile).string()) !=
                        std::string::npos)
                << question;
            ASSERT_TRUE(question.find(std::filesystem::weakly_canonical(newFile).string()) !=
                        std::string::npos)
                << question;
            ASSERT_TRUE(
                question.find(c.intoRepository ? "into the repository" : "out of the repository") !=
                std::string::npos)
                << question;
            ASSERT_EQ(Sandbox::Exists(oldFile), !yes);
            // One comparison serves both answers: the bytes are at the new path after Yes and
            // still at the old one after No.
            ASSERT_EQ(Sandbox::Read(yes ? newFile : oldFile), bytes);
            ASSERT_EQ(site.ProjectFile(), "index.source\r\n" + (yes ? c.to : c.from) + "\r\n");
            if (!yes) {
                ASSERT_TRUE(site.s->Logged("P: error: file not moved"));
            }
        }
    }
    // A node without a file moves nothing: only the extension is asked about.
    Site site("new.repo\n");
    // A single answer is queued; with no file to move there must be no second question.
    site.s->ask.yesNoAnswers = {true};
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("new.repo"), "new.source"));
    ASSERT_EQ(site.s->ask.questions, Lines({"Entry|Rename extension?"}));
}

// Renaming preferences.list says that the settings will no longer be read from it; No keeps it.
TEST(TreeCommandsTest, RenamingThePreferencesAsksFirst) {
    // The question depends on the file that is named, so the spelling with "./" must raise it too.
    for (const std::string node : {"preferences.list", "./preferences.list"}) {
        for (const bool yes : {false, true}) {
            Site site("index.source\n" + node + "\n");
            // The test writes no preferences.list; starting the workbench has made it, and the
            // check below fails if that stops being so.
            const std::string before = Sandbox::Read(site.File("preferences.list"));
            ASSERT_TRUE(!before.empty());
            // Both names end in .list, so the extension question does not come up and one answer
            // is enough.
            site.s->ask.yesNoAnswers = {yes};
            ASSERT_EQ(site.Cmd().tvProjectEdited(site.Node(node), "old.list"), yes);
            ASSERT_EQ(site.s->ask.questions.size(), std::size_t(1));
            const std::string& question = site.s->ask.questions[0];
            ASSERT_TRUE(question.starts_with(
                "Preferences|Rename \"" +
                std::filesystem::weakly_canonical(site.File("preferences.list")).string() +
                "\" to \""))
                << question;
            ASSERT_TRUE(question.find("no longer read from old.list") != std::string::npos)
                << question;
            // The file is moved as it is or left alone; in neither case do its bytes change.
            ASSERT_EQ(Sandbox::Read(site.File(yes ? "old.list" : "preferences.list")), before);
            ASSERT_EQ(Sandbox::Exists(site.File("preferences.list")), !yes);
            // After a No the node keeps the spelling it had, "./" included, and the project file
            // is still saved with CRLF.
            ASSERT_EQ(site.ProjectFile(), "index.source\r\n" + (yes ? "old.list" : node) + "\r\n");
            if (!yes) {
                ASSERT_TRUE(site.s->Logged("P: error: preferences.list not renamed"));
            }
        }
    }
}

// The page in the editor cannot be deleted through another spelling of its file.
TEST(TreeCommandsTest, DeleteGuardsTheOpenPageInEverySpelling) {
    for (const std::string spelling : {"./a.source", "sub/../a.source", "link.source"}) {
        Site site("a.source\n" + spelling + "\nb.source\n",
                  {{"a.source", "a"}, {"b.source", "b"}, {"sub/keep", ""}});
        // The link is made for its own case alone; the other two spellings reach a.source by path.
        if (spelling == "link.source")
            std::filesystem::create_symlink("a.source", site.File("link.source"));
        site.s->Open("a.source");
        // Yes is queued for both questions, so nothing but the guard for the open page can keep
        // the file.
        site.s->ask.yesNoAnswers = {true, true};
        site.Select(spelling);
        site.Cmd().pmiProjectDeleteClick();
        ASSERT_EQ(site.s->ask.messages, Lines({"P: couldn't delete opened file!"}));
        ASSERT_TRUE(site.s->ask.questions.empty());
        ASSERT_EQ(Sandbox::Read(site.File("a.source")), std::string("a"));
        // Still LF: a delete stopped by the guard saves nothing, unlike a refused rename, which
        // rewrites the file.
        ASSERT_EQ(site.ProjectFile(), "a.source\n" + spelling + "\nb.source\n");
    }
    // Another page is deleted as before.
    Site site("a.source\nb.source\n", {{"a.source", "a"}, {"b.source", "b"}});
    site.s->Open("a.source");
    // The same answers as in the loop now lead to a deletion, which shows that the guard made the
    // difference there.
    site.s->ask.yesNoAnswers = {true, true};
    site.Select("b.source");
    site.Cmd().pmiProjectDeleteClick();
    ASSERT_TRUE(site.s->ask.messages.empty());
    ASSERT_EQ(site.ProjectFile(), std::string("a.source\r\n"));
}

// A rename is refused when the page in the editor cannot be saved first.
TEST(TreeCommandsTest, RenameStopsWhenTheOpenPageCannotBeSaved) {
    // The folder missing does not exist, so a page in it can be opened in the editor but not
    // written to disk.
    Site site("index.source\nmissing/p.source\nb.source\n", {{"b.source", "b"}});
    site.s->Open("missing/p.source");
    // The page must count as changed, or the rename would have nothing to save and the failure
    // could not occur.
    ASSERT_TRUE(site.s->view.modified);
    site.Take();
    ASSERT_TRUE(!site.Cmd().tvProjectEdited(site.Node("missing/p.source"), "p.source"));
    ASSERT_TRUE(site.s->Logged("P: error: missing/p.source could not be saved"));
    // The node keeps its old text, yet the project file is saved again, as the CRLF line ends
    // show.
    ASSERT_EQ(site.ProjectFile(), std::string("index.source\r\nmissing/p.source\r\nb.source\r\n"));
    ASSERT_EQ(site.s->wb.CurrentFile(), std::string("missing/p.source"));
}

// A rename into a subfolder carries the generated page along, or removes it where the
// output directory has no such folder yet: no page of the old name stays in the site.
TEST(TreeCommandsTest, RenameIntoASubfolderLeavesNoStalePage) {
    for (const bool outputFolderExists : {true, false}) {
        // docs/keep creates the folder in the project, so the source can move there in both
        // rounds; just the output side differs.
        Site site("index.source\nabout.source\n", {{"about.source", "about"}, {"docs/keep", ""}});
        Sandbox::Write(site.Out("about.html"), "about page");
        // Writing another page creates the docs folder in the output directory, which gives the
        // generated page a place to go.
        if (outputFolderExists) Sandbox::Write(site.Out("docs/other.html"), "");
        ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("about.source"), "docs/a.source"));
        ASSERT_EQ(Sandbox::Read(site.File("docs/a.source")), std::string("about"));
        // The old page must be gone in both rounds: moved to docs/a.html with the folder, removed
        // without it.
        ASSERT_TRUE(!Sandbox::Exists(site.Out("about.html")));
        ASSERT_EQ(Sandbox::Exists(site.Out("docs/a.html")), outputFolderExists);
        // The log names a page of the site as renamed only where it was.
        ASSERT_EQ(site.s->Logged("P:   html-file about.source in website/ renamed"),
                  outputFolderExists);
        ASSERT_EQ(site.ProjectFile(), std::string("index.source\r\ndocs/a.source\r\n"));
    }
}

// A page inserted and typed into but never saved: its text is saved under the old name
// first and goes along with the rename; the editor then names the new file.
TEST(TreeCommandsTest, RenameSavesTheOpenPageFirst) {
    Site site("index.source\n", {{"index.source", "home"}});
    site.s->ask.insertTypes = {0};
    site.Select("index.source");
    site.Cmd().pmiProjectInsertClick();
    site.s->Open("new.source");
    // Setting the text and the modified flag by hand stands for typing in the editor.
    site.s->view.editorText = "typed text";
    site.s->view.modified = true;
    // Neither inserting the node nor opening it has created a file, so the rename depends on its
    // own save to have something to move.
    ASSERT_TRUE(!Sandbox::Exists(site.File("new.source")));
    site.Take();
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("new.source"), "kept.source"));
    // The save line comes before the rename line: saved after the move, the text would have gone
    // to a new file under the old name.
    ASSERT_EQ(site.Take(), Lines({"P: rename new.source …", "E: new.source saved",
                                  "P:   file new.source renamed to kept.source", "P: … done",
                                  "P: End Editing: kept.source", "P: project.velko saved"}));
    // The line break at the end was not typed; saving adds it.
    ASSERT_EQ(Sandbox::Read(site.File("kept.source")), std::string("typed text\n"));
    ASSERT_TRUE(!Sandbox::Exists(site.File("new.source")));
    ASSERT_EQ(site.s->wb.CurrentFile(), std::string("kept.source"));
    // After the save and the rename the editor has no pending change that could be written again.
    ASSERT_TRUE(!site.s->view.modified);

    // A page that was opened and left empty has no file: the editor follows the node all
    // the same, so a later save goes to the new name.
    site.s->ask.insertTypes = {7};
    site.Cmd().pmiProjectInsertClick();
    site.s->Open("new.css");
    ASSERT_TRUE(site.Cmd().tvProjectEdited(site.Node("new.css"), "site.css"));
    ASSERT_EQ(site.s->wb.CurrentFile(), std::string("site.css"));
}

// Whatever the tree commands do, project.velko reads back as the tree on screen.
TEST(TreeCommandsTest, EveryTreeEditReadsBackFromTheProjectFile) {
    Site site("index.source\n\ta.source\n\tb.source\nc.source\n");
    FakeInteraction& ask = site.s->ask;
    // Parses the file into a fresh tree and compares level and text of the nodes in order. Ids are
    // left out, as the second tree gives its own. A true result from Parse counts as a file that
    // cannot be read.
    const auto readsBack = [&] {
        PageTree read;
        if (read.Parse(site.ProjectFile())) return false;
        const PageTree& tree = site.s->wb.Tree();
        std::vector<std::pair<int, std::string>> mine, theirs;
        for (NodeId n : tree.InTreeOrder()) mine.emplace_back(tree.Level(n), tree.Text(n));
        for (NodeId n : read.InTreeOrder()) theirs.emplace_back(read.Level(n), read.Text(n));
        return mine == theirs;
    };
    // These repository files have names that would not survive project.velko: one starts with a
    // blank, the other contains a line break.
    Sandbox::Write(site.box.RepoDir() + " odd.repo", "");
    Sandbox::Write(site.box.RepoDir() + "line\nbreak.repo", "");
    // Queues the repository item, a Yes for an existing one and the chosen file; b.source is
    // selected so that a node, if accepted, would land beside it.
    const auto insertRepository = [&](const std::string& name) {
        ask.insertTypes = {9};
        ask.yesNoAnswers = {true};
        ask.files = {site.box.RepoDir() + name};
        site.Select("b.source");
        site.Cmd().pmiProjectInsertClick();
    };
    // The edits build on one another and must keep their order: the second makes a2.source, which
    // later steps use. b.source then goes below a2.source, c.source below b.source, a2.source
    // moves up before index.source, and c.source is deleted at the end.
    const std::function<void()> edits[] = {
        [&] { site.Cmd().tvProjectEdited(site.Node("a.source"), "\tdeep.source"); },
        [&] { site.Cmd().tvProjectEdited(site.Node("a.source"), " a2.source "); },
        [&] { site.Cmd().tvProjectEdited(site.Node("b.source"), "x\r\ny.source"); },
        [&] { insertRepository(" odd.repo"); },
        [&] { insertRepository("line\nbreak.repo"); },
        [&] {
            site.Select("b.source");
            site.Cmd().pmiProjectChildClick();
        },
        [&] {
            site.Cmd().tvProjectDragDrop(site.Node("c.source"), site.Node("b.source"),
                                         MoveRelation::AsChild);
        },
        [&] {
            site.Select("a2.source");
            site.Cmd().pmiProjectParentClick();
        },
        [&] {
            // c.source has no file, so the question about the entry is the one that needs an
            // answer.
            ask.yesNoAnswers = {true};
            site.Select("c.source");
            site.Cmd().pmiProjectDeleteClick();
        },
    };
    for (std::size_t i = 0; i < std::size(edits); ++i) {
        edits[i]();
        // Checked after each step, so a failure names the edit that caused it and a later one
        // cannot hide it.
        ASSERT_TRUE(readsBack()) << i;
    }
    ASSERT_EQ(site.ProjectFile(), std::string("a2.source\r\n\tb.source\r\nindex.source\r\n"));
    // The four refusals are the TAB, the line break in a rename and the two repository names. A
    // leading blank is dropped from an entered name, but a chosen file with one is refused, since
    // the shortened name would mean another file.
    ASSERT_EQ(ask.errors.size(), std::size_t(4));
}

// Delete asks about a file only when no other node names it, however the text spells it;
// a repository file or one outside the project is named as such, with its full path.
TEST(TreeCommandsTest, DeleteKeepsAFileThatAnotherNodeNames) {
    Site site("index.source\npage.source\n./page.source\nshared.repo\n../up.css\n",
              {{"index.source", "i"}, {"page.source", "p"}});
    Sandbox::Write(site.box.RepoDir() + "shared.repo", "r");
    Sandbox::Write(site.box.Path("up.css"), "u");
    site.s->Open("index.source");
    FakeInteraction& ask = site.s->ask;
    // The second Yes is there to be ignored: if the file were offered in spite of the other node,
    // it would be deleted.
    ask.yesNoAnswers = {true, true};
    site.Select("./page.source");
    site.Take();
    site.Cmd().pmiProjectDeleteClick();
    ASSERT_EQ(ask.questions.size(), std::size_t(1));
    ASSERT_EQ(site.Take(),
              Lines({"P: delete entry …", "P:   file: ./page.source kept, another entry uses it",
                     "p: … ./page.source deleted", "P: End Editing: ", "P: project.velko saved"}));
    ASSERT_EQ(Sandbox::Read(site.File("page.source")), std::string("p"));

    // The last node naming it: now the file is offered.
    ask.questions.clear();
    // This time the second answer is used, and its No keeps the file while the node goes.
    ask.yesNoAnswers = {true, false};
    site.Select("page.source");
    site.Cmd().pmiProjectDeleteClick();
    ASSERT_EQ(ask.questions.size(), std::size_t(2));

    const struct {
        std::string node, fullPath, said;
    } warned[] = {
        {"shared.repo", site.box.RepoDir() + "shared.repo", "repository file"},
        {"../up.css", site.box.Path("up.css"), "outside the project directory"},
    };
    for (const auto& w : warned) {
        ask.questions.clear();
        // Yes to the entry and No to the file: the question can be inspected and the file must
        // still exist afterwards.
        ask.yesNoAnswers = {true, false};
        site.Select(w.node);
        site.Cmd().pmiProjectDeleteClick();
        ASSERT_EQ(ask.questions.size(), std::size_t(2));
        const std::string& question = ask.questions[1];
        ASSERT_TRUE(question.find(w.said) != std::string::npos) << question;
        // The question shows the resolved path, so the expected one is resolved in the same way;
        // the temporary directory may itself lie behind a link.
        ASSERT_TRUE(question.find(std::filesystem::weakly_canonical(w.fullPath).string()) !=
                    std::string::npos)
            << question;
        ASSERT_TRUE(Sandbox::Exists(w.fullPath));
    }
}

TEST(TreeCommandsTest, ShowOpensTheGeneratedPage) {
    struct Case {
        std::string selected;
        bool started;
        std::string line;  // after the output directory
    };
    const Case cases[] = {
        {"about.source", true, "about.html started!"},
        {"style.css", true, "index.html started!"},
        {"style.css", false, ""},
    };
    for (const Case& c : cases) {
        Site site("about.source\nstyle.css\n");
        std::string address;
        // Replaces the real program start, so no browser opens. The lambda keeps the arguments it
        // was given, and its return value decides whether the log reports success.
        site.s->wb.Programs().SetProgramStarter(
            [&](const std::string&, const std::string& arguments, const std::string&) {
                address = arguments;
                return c.started;
            });
        site.Select(c.selected);
        site.Cmd().miProjShowClick();
        const std::string browser = site.s->wb.Settings().programs.internet;
        const std::string out = site.OutputDir();
        // about.source has a page of its own, about.html. A style sheet has none, so index.html is
        // shown instead. The address is passed on even when the start then fails.
        ASSERT_EQ(address, out + (c.selected == "style.css" ? "index.html" : "about.html"));
        ASSERT_EQ(site.Take(),
                  Lines({"P: show …", c.started ? "P: … " + browser + " " + out + c.line
                                                : "P: … " + browser + " can't be started!"}));
    }
}

TEST(TreeCommandsTest, TidyUpAsksAboutFilesWithoutNode) {
    // The names cover four outcomes: kept because a node names it, removed without a question
    // (index.source_cached, velko_debug.log), asked about, and left alone without a question, such
    // as menu.div, old.source.bak and image.png.
    Site site("index.source\nkept.html\n", {{"index.source", "i"},
                                            {"kept.html", "k"},
                                            {"orphan.source", "o"},
                                            {"index.source_cached", "c"},
                                            {"page.html", "p"},
                                            {"notes.txt", "n"},
                                            {"menu.div", "m"},
                                            {"app.js", "j"},
                                            {"look.css", "s"},
                                            {"form.php", "f"},
                                            {"old.source.bak", "b"},
                                            {"image.png", "g"},
                                            {"velko_debug.log", "d"}});
    // A symbolic link is never asked about, followed or removed.
    std::filesystem::create_symlink("orphan.source", site.File("link.source"));
    // A dangling link whose name ends like a cache file, which would be removed without a question
    // if the name alone decided.
    std::filesystem::create_symlink("gone", site.File("dangling.source_cached"));
    // Answers are used in the order of the questions below: Yes for orphan.source, No for the next
    // four, Yes for notes.txt.
    site.s->ask.yesNoAnswers = {true, false, false, false, false, true};
    site.Cmd().miProjTidyUpClick();
    ASSERT_EQ(site.s->ask.questions, Lines({"Deletion|orphan.source has no project entry, delete?",
                                            "Deletion|page.html has no project entry, delete?",
                                            "Deletion|app.js has no project entry, delete?",
                                            "Deletion|look.css has no project entry, delete?",
                                            "Deletion|form.php has no project entry, delete?",
                                            "Deletion|notes.txt has no project entry, delete?"}));
    ASSERT_EQ(site.Take(),
              Lines({"tidy up …", "  index.source_cached deleted", "  orphan.source deleted",
                     "  page.html not deleted", "  app.js not deleted", "  look.css not deleted",
                     "  form.php not deleted", "  notes.txt deleted", "  velko_debug.log deleted",
                     "… done"}));
    // Files removed after a question go to the trash. The cache file and the debug log are deleted
    // without passing through it.
    ASSERT_EQ(site.s->ask.trashed, Lines({site.File("orphan.source"), site.File("notes.txt")}));
    for (const char* kept :
         {"index.source", "kept.html", "page.html", "menu.div", "old.source.bak", "image.png"})
        ASSERT_TRUE(Sandbox::Exists(site.File(kept)));
    // Exists() follows links, and with orphan.source gone it would report false for this link
    // although it is still there; is_symlink looks at the link itself.
    ASSERT_TRUE(std::filesystem::is_symlink(site.File("link.source")));
    ASSERT_TRUE(std::filesystem::is_symlink(site.File("dangling.source_cached")));
    ASSERT_TRUE(!Sandbox::Exists(site.File("index.source_cached")));
}

// Tidy up compares the files that node texts name, not the texts.
TEST(TreeCommandsTest, TidyUpKeepsFilesThatNodesNameInAnySpelling) {
    // Three ways to name a file indirectly: a leading "./", a path through sub/.., and a link.
    // target.source has no node with its text and is kept because link.source leads to it.
    Site site("./kept.source\nsub/../other.source\nlink.source\n",
              {{"kept.source", "k"}, {"other.source", "o"}, {"target.source", "t"}});
    std::filesystem::create_directory(site.File("sub"));
    std::filesystem::create_symlink("target.source", site.File("link.source"));
    site.Cmd().miProjTidyUpClick();
    // No answers are queued, so a file could survive by a default No; the empty list shows that
    // nothing was asked at all.
    ASSERT_TRUE(site.s->ask.questions.empty());
    for (const char* kept : {"kept.source", "other.source", "target.source", "link.source"})
        ASSERT_TRUE(Sandbox::Exists(site.File(kept)));
}

// Without an open project the commands that change it do nothing and write no project file.
TEST(TreeCommandsTest, ChangesNeedAnOpenProject) {
    Sandbox box;
    Started s(box, box.Path("empty"));  // no project: the chooser is cancelled
    TreeCommands& cmd = s.wb.TreeCmds();
    s.ask.insertTypes = {0};
    cmd.pmiProjectInsertClick();
    cmd.miProjTidyUpClick();
    // The queued type is still there, so the insert command stopped before it opened its chooser.
    ASSERT_EQ(s.ask.insertTypes.size(), std::size_t(1));
    ASSERT_TRUE(!Sandbox::Exists(box.Path("empty/project.velko")));
    ASSERT_TRUE(!s.Logged("tidy up …"));
}

TEST(TreeCommandsTest, ChangesAreRefusedWhileGenerating) {
    Sandbox box;
    const std::string project = SmallSite(box);
    Started s(box, project);
    s.view.Select("page.source");
    s.ask.insertTypes = {0};
    s.ask.yesNoAnswers = {true, true};
    // Starts generating without running the ticker, so the workbench stays busy during the calls
    // below.
    s.wb.Generate().miGenerateClick();
    ASSERT_TRUE(s.wb.Busy());
    TreeCommands& cmd = s.wb.TreeCmds();
    cmd.pmiProjectInsertClick();
    cmd.pmiProjectDeleteClick();
    cmd.pmiProjectParentClick();
    cmd.pmiProjectRenameClick();
    // An edit that was already under way when generating began is turned down as well, with false
    // as for other refused names.
    ASSERT_TRUE(!cmd.tvProjectEdited(s.view.selected, "x.source"));
    cmd.tvProjectDragDrop(s.view.selected, s.wb.Tree().First(), MoveRelation::Before);
    cmd.miProjTidyUpClick();
    // Seven commands were called, and each has to give one message and not fail silently.
    ASSERT_EQ(s.ask.messages.size(), std::size_t(7));
    // Lets generating finish first, so the checks below would also catch a command that was merely
    // put off.
    s.view.RunTicker();
    // The LF text from SmallSite is unchanged, so neither the refused commands nor the generating
    // saved the project file.
    ASSERT_EQ(Sandbox::Read(project + "/project.velko"),
              std::string("velko.template\nindex.source\n\tpage.source\n"));
    ASSERT_TRUE(s.view.treeCalls.empty());
    // The insert type was not used up, so the refusal came before the chooser.
    ASSERT_EQ(s.ask.insertTypes.size(), std::size_t(1));
}
