// The project tree's commands: moves, drop, insert, delete, rename, expand and collapse, Show
// and Tidy up, each checked by its log lines and the project.velko bytes it leaves on disk.

#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "program_commands.h"
#include "qt_interaction.h"
#include "started_workbench.h"
#include "workbench_state.h"

using namespace velko;
using namespace velko::testing;

using Lines = std::vector<std::string>;

// Shows both sides when a comparison fails.
namespace std {
// QCOMPARE finds this overload by argument-dependent lookup. std::string and Lines, an alias of
// std::vector, both belong to namespace std, so elsewhere it would not be found. The returned
// buffer is released by QtTest.
inline char* toString(const std::string& text) {
    return QTest::toString(QString::fromStdString(text));
}
inline char* toString(const Lines& lines) {
    QStringList list;
    // The lines are joined into one text because a failure message shows one value per side; an
    // empty list prints as empty text.
    for (const auto& line : lines) list << QString::fromStdString(line);
    return QTest::toString(list.join(QStringLiteral(" | ")));
}
}  // namespace std

namespace {

// A started workbench in a project with the given project.velko; the log lines written after
// it started are taken out with Take().
struct Site {
    // Declared before project and s on purpose: the initializer list uses box to make the project,
    // and members are destroyed in reverse, so the workbench goes before its sandbox.
    Sandbox box;
    std::string project;
    std::unique_ptr<Started> s;
    // Index in logLines of the first line not yet taken. It relies on the log only growing: after
    // a cleared log it would point past the end.
    std::size_t mark = 0;

    // Each pair in files is a name relative to the project directory and the file's bytes; a name
    // starting with "../" lands beside the project.
    explicit Site(const std::string& projectFile,
                  const std::vector<std::pair<std::string, std::string>>& files = {})
        : project(box.Project("site", projectFile)) {
        for (const auto& [name, bytes] : files) Sandbox::Write(project + "/" + name, bytes);
        // Started last, so that the workbench finds the project with its files already in place;
        // that is why s is a pointer filled here and not in the initializer list.
        s = std::make_unique<Started>(box, project);
        s->ask.trashDir = box.Path("trash");
        // Skips the lines logged during the start, so the first Take() returns just what the test
        // caused.
        mark = s->view.logLines.size();
    }
    TreeCommands& Cmd() { return s->wb.TreeCmds(); }
    // Hands out each line once: it copies from mark to the end, then moves mark there. A second
    // call with nothing logged in between gives an empty list, which is how tests state that a
    // command was silent.
    Lines Take() {
        Lines lines(s->view.logLines.begin() + long(mark), s->view.logLines.end());
        mark = s->view.logLines.size();
        return lines;
    }
    std::string ProjectFile() const { return Sandbox::Read(project + "/project.velko"); }
    std::string File(const std::string& name) const { return project + "/" + name; }
    // Relative to the project directory. Out() appends the name without a separator, so this text
    // has to end with its own slash.
    std::string OutputDir() const { return s->wb.StateData().preferences.outputDir; }
    std::string Out(const std::string& name) const { return File(OutputDir() + name); }
    // Gives the first match in tree order, so of two nodes with the same text the later one can't
    // be reached this way. A text no node has gives kNoNode.
    NodeId Node(const std::string& text) const {
        const PageTree& tree = s->wb.Tree();
        for (NodeId node : tree.InTreeOrder())
            if (tree.Text(node) == text) return node;
        return kNoNode;
    }
    // An empty text matches none of the nodes in these trees and so clears the selection; the
    // cases with "" use this for "nothing selected".
    void Select(const std::string& text) { s->view.selected = Node(text); }
};

// Tabs give the depth: b and c are children of a, and d follows a on the top level. This offers a
// first and a last sibling, a parent and a childless root to move.
const std::string kFourNodes = "a\n\tb\n\tc\nd\n";

}  // namespace

// QtTest runs each private slot as a test, and each builds its own Site or Sandbox, so no project
// files pass from one to the next. A failing QCOMPARE or QVERIFY leaves the slot at once, so the
// later cases of its loop are not run.
class TreeCommandsTest : public QObject {
    Q_OBJECT

  private slots:
    void movesLogAndSaveOrDoNothing() {
        struct Case {
            std::string selected;
            void (TreeCommands::*command)();
            Lines lines;
            std::string projectFile;  // "" : not written
        };
        // Moving c to parents puts it directly before a, its former parent: c, a, b, d. Moving d
        // to childs makes it the last child of the sibling above it. The last five cases have
        // nowhere to go: b is first and c last on their level, a has neither a parent nor a
        // sibling above, and "" selects nothing. The End Editing line gives the path after the
        // move, so c changes from a/c to plain c.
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
            // A fresh site for each case, since a move changes both the tree and the file the next
            // case would start from.
            Site site(kFourNodes);
            site.Select(c.selected);
            (site.Cmd().*c.command)();
            QCOMPARE(site.Take(), c.lines);
            // The line endings tell whether a save took place: the file starts with "\n" and a
            // save writes "\r\n", so even saving an unchanged tree would differ from kFourNodes
            // here.
            QCOMPARE(site.ProjectFile(), c.projectFile.empty() ? kFourNodes : c.projectFile);
        }
    }

    void dropMovesByTargetAndRelation() {
        struct Case {
            std::string node, target;
            // AsChild puts the node one level below the target, so d under b gets two tabs; Before
            // and Behind put it on the target's own level, so b behind d becomes a root.
            MoveRelation relation;
            Lines lines;
            std::string projectFile;  // "" : not written
        };
        // Unlike the menu moves, a drop logs no End Editing line. A target of "" is kNoNode, as
        // when dropping on empty space: no move line, but still a save. Dropping a node onto
        // itself is the one case without a save.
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
            // The nodes are passed in directly and nothing is selected, so a drop must not depend
            // on the selection.
            site.Cmd().tvProjectDragDrop(site.Node(c.node), site.Node(c.target), c.relation);
            QCOMPARE(site.Take(), c.lines);
            QCOMPARE(site.ProjectFile(), c.projectFile.empty() ? kFourNodes : c.projectFile);
        }
    }

    void expandAndCollapseTheSelectedNode() {
        Site site(kFourNodes);
        site.s->view.selected = kNoNode;
        // Nothing is selected here, so this click must add no entry; the three calls expected
        // below come from the clicks after Select().
        site.Cmd().pmiProjectExpandClick();
        site.Select("a");
        site.Cmd().pmiProjectExpandClick();
        site.Cmd().pmiProjectExpandAllClick();
        site.Cmd().pmiProjectCollapseClick();
        const std::string a = std::to_string(site.Node("a"));
        QCOMPARE(site.s->view.treeCalls,
                 Lines({"expand " + a, "expand all " + a, "collapse " + a}));
        // Folding concerns the view alone: no log line, and the project file keeps its original
        // "\n" endings.
        QCOMPARE(site.Take(), Lines());
        QCOMPARE(site.ProjectFile(), kFourNodes);
    }

    void insertAddsTheChosenNodeLastOnTheSelectedLevel() {
        struct Case {
            std::string selected;
            // Position in the list of entry types that the chooser reports back, for example 0 for
            // new.source and 9 for a repository.
            int item;
            std::deque<bool> answers;
            // Results of the file chooser in the order they are asked for; std::nullopt stands for
            // a cancelled one.
            std::deque<std::optional<std::string>> files;
            Lines lines;
            std::string projectFile;
        };
        const std::string tree = "a\n\tb\nc\n";
        // The new node goes last among the siblings of the selected one: with b selected it lands
        // under a, with c or nothing selected at the end of the top level. Item 9 asks first: No
        // gives new.repo, Yes takes a chosen file and keeps just its name, so /elsewhere/site.repo
        // becomes site.repo.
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
             {"P: insert entry …", "P: … b inserted", "P: End Editing: a/b",
              "P: project.velko saved"},
             "a\r\n\tb\r\nc\r\n"},
        };
        for (const Case& c : cases) {
            Site site(tree);
            site.Select(c.selected);
            site.s->ask.insertTypes = {c.item};
            site.s->ask.yesNoAnswers = c.answers;
            site.s->ask.files = c.files;
            site.Cmd().pmiProjectInsertClick();
            QCOMPARE(site.Take(), c.lines);
            QCOMPARE(site.ProjectFile(), c.projectFile);
            // Item 9 is the one that asks a question. The file chooser follows only after Yes, so
            // its request is compared just for the cases that queue a file.
            if (c.item == 9) {
                QCOMPARE(site.s->ask.questions, Lines({"Insert entry|Insert exiting repository?"}));
                if (!c.files.empty())
                    QCOMPARE(site.s->ask.fileRequests,
                             Lines({"|" + site.box.RepoDir() + "|Velko Repository (*.repo)"}));
            }
        }

        // Every item's text; the same one twice gives two nodes.
        Site site("");
        // Items 5 and 9 are left out because the cases above cover them; 0 stands at both ends to
        // insert the same text twice.
        site.s->ask.insertTypes = {0, 1, 2, 3, 4, 6, 7, 8, 0};
        for (std::size_t i = 0; i < 9; ++i) site.Cmd().pmiProjectInsertClick();
        QCOMPARE(
            site.ProjectFile(),
            std::string("new.source\r\nnew.div\r\nnew.html\r\nvariables.list\r\nobjects.list\r\n"
                        "autocomplete.list\r\nnew.css\r\nnew.js\r\nnew.source\r\n"));
        // An aborted chooser does nothing.
        site.Take();
        // The nine queued types are used up, so the chooser has no answer to give, which counts as
        // aborted.
        site.Cmd().pmiProjectInsertClick();
        QCOMPARE(site.Take(), Lines());
    }

    void deleteAsksTwiceAndRemovesTheNodesFiles() {
        // about.source has a child, a cache file and, from the lines below, two output files. The
        // "../" entry has look-alikes placed where its output and cache names would lead if they
        // were followed.
        Site site("index.source\nabout.source\n\tchild.source\nstyle.css\n../up.source\n",
                  {{"index.source", "home"},
                   {"about.source", "about"},
                   {"child.source", "child"},
                   {"about.source_cached", "cache"},
                   {"style.css", "css"},
                   {"up.html", "not an output file"},
                   {"../up.source_cached", "not a cache file"}});
        // Written only now because Out() needs the output directory from the preferences of the
        // started workbench.
        Sandbox::Write(site.Out("about.html"), "out");
        Sandbox::Write(site.Out("about.source"), "copy");
        Sandbox::Write(site.box.Path("up.source"), "up");
        site.s->Open("index.source");
        site.Take();
        FakeInteraction& ask = site.s->ask;

        // The page in the editor is never deleted.
        site.Cmd().pmiProjectDeleteClick();
        QCOMPARE(ask.messages, Lines({"P: couldn't delete opened file!"}));
        // The refusal has to come before the first question, not after the user has already
        // agreed.
        QVERIFY(ask.questions.empty());

        // No to the first question: nothing happens.
        site.Select("about.source");
        // No answer is queued yet, and the fake takes that as No.
        site.Cmd().pmiProjectDeleteClick();
        const std::string about = site.File("about.source");
        QCOMPARE(ask.questions, Lines({"Project|Delete entry \"" + about + "\"?"}));
        QCOMPARE(site.Take(), Lines());

        // The fake keeps adding to this list, so it is emptied to check the two questions of the
        // next click alone.
        ask.questions.clear();
        // The first answer is for the tree entry, the second for the file; they are separate so
        // that an entry can go while its file stays.
        ask.yesNoAnswers = {true, true};
        site.Cmd().pmiProjectDeleteClick();
        const std::string out = site.OutputDir();
        QCOMPARE(ask.questions, Lines({"Project|Delete entry \"" + about + "\"?",
                                       "File|Delete file \"" + about + "\"?"}));
        // The html-file line carries the node's name, although the file removed is about.html. The
        // path after End Editing is empty because no node is selected once the deleted one is
        // gone.
        QCOMPARE(site.Take(), Lines({"P: delete entry …", "P:   file: about.source deleted",
                                     "P:   file: " + out + "about.source deleted",
                                     "P:   html-file: " + out + "about.source deleted",
                                     "p: … about.source deleted",
                                     "P: End Editing: ", "P: project.velko saved"}));
        // The child node goes with its parent, so child.source is missing here although only
        // about.source was selected.
        QCOMPARE(site.ProjectFile(), std::string("index.source\r\nstyle.css\r\n../up.source\r\n"));
        // The page file is in the trash; generated files are gone; the child's file stays.
        QCOMPARE(Sandbox::Read(site.box.Path("trash/about.source")), std::string("about"));
        // Together with the check before it this shows a move to the trash, not a copy.
        QVERIFY(!Sandbox::Exists(about));
        QVERIFY(!Sandbox::Exists(site.Out("about.html")));
        QVERIFY(!Sandbox::Exists(site.Out("about.source")));
        QVERIFY(!Sandbox::Exists(site.File("about.source_cached")));
        QVERIFY(Sandbox::Exists(site.File("child.source")));

        // No to the file: the node goes, the file stays.
        ask.yesNoAnswers = {true, false};
        site.Select("style.css");
        site.Cmd().pmiProjectDeleteClick();
        const std::string style = site.File("style.css");
        QCOMPARE(site.Take(), Lines({"P: delete entry …", "p: … style.css deleted",
                                     "P: End Editing: ", "P: project.velko saved"}));
        QCOMPARE(Sandbox::Read(style), std::string("css"));

        // A node outside the project: its page file is asked about by its full path; the
        // output and cache names it would give lie outside their directories and stay.
        ask.yesNoAnswers = {true, true};
        site.Select("../up.source");
        site.Cmd().pmiProjectDeleteClick();
        const std::string up = site.File("../up.source");
        QCOMPARE(site.Take(), Lines({"P: delete entry …", "P:   file: ../up.source deleted",
                                     "p: … ../up.source deleted",
                                     "P: End Editing: ", "P: project.velko saved"}));
        // One step up from the output directory is the project directory, so "../up.html" taken as
        // an output name would hit exactly this file.
        QCOMPARE(Sandbox::Read(site.File("up.html")), std::string("not an output file"));
        QCOMPARE(Sandbox::Read(site.File("../up.source_cached")), std::string("not a cache file"));
        QCOMPARE(site.ProjectFile(), std::string("index.source\r\n"));
    }

    void theDesktopTrashKeepsADeletedFile() {
        // A home without a data directory yet: the trash is made there.
        Sandbox box;
        box.Env(box.Path("start"));  // anything written beside goes to the sandbox
        // Without this variable the data directory is .local/share below the home, which is where
        // the last check looks.
        unsetenv("XDG_DATA_HOME");
        const std::string file = box.Path("site/gone.source");
        Sandbox::Write(file, "keep me");
        // The real implementation, not the fake the other tests use, since the point is what the
        // desktop's trash does with the file.
        QtInteraction interaction;
        QVERIFY(interaction.MoveToTrash(file));
        QVERIFY(!Sandbox::Exists(file));
        QCOMPARE(Sandbox::Read(box.Home() + "/.local/share/Trash/files/gone.source"),
                 std::string("keep me"));
    }

    void renameMovesTheFilesAlong() {
        // reference.list spells the names in other cases on purpose, to show that a reference is
        // found whatever its case.
        Site site("index.source\nabout.source\nstyle.css\n",
                  {{"index.source", "home"},
                   {"about.source", "about"},
                   {"about.source_cached", "cache"},
                   {"style.css", "css"},
                   {"reference.list", "Index.source\nABOUT.SOURCE\nother\n"}});
        Sandbox::Write(site.Out("about.html"), "about page");
        Sandbox::Write(site.Out("style.css"), "css copy");
        site.s->Open("index.source");
        site.Select("about.source");
        // The command only asks the view to open its editor. The renaming itself happens in
        // tvProjectEdited(), which the test calls below as the view would after an edit.
        site.Cmd().pmiProjectRenameClick();
        QCOMPARE(site.s->view.treeCalls,
                 Lines({"rename " + std::to_string(site.Node("about.source"))}));
        site.Take();

        const std::string out = site.OutputDir();
        // True means the new text was accepted; a refused one returns false and the node keeps its
        // old text.
        QVERIFY(site.Cmd().tvProjectEdited(site.Node("about.source"), "info.source"));
        QCOMPARE(site.Take(),
                 Lines({"P: rename about.source …", "P:   file about.source renamed to info.source",
                        "P:   referenz about.source renamed",
                        "P:   html-file about.source in " + out + " renamed", "P: … done",
                        "P: End Editing: info.source", "P: project.velko saved"}));
        QCOMPARE(site.ProjectFile(), std::string("index.source\r\ninfo.source\r\nstyle.css\r\n"));
        QCOMPARE(Sandbox::Read(site.File("info.source")), std::string("about"));
        // The cache file is not carried along under its old name, unlike the page and its output.
        QVERIFY(!Sandbox::Exists(site.File("about.source_cached")));
        // ABOUT.SOURCE matched about.source and was replaced by the new name as typed; the lines
        // that don't match keep their bytes, Index.source its capital included.
        QCOMPARE(Sandbox::Read(site.File("reference.list")),
                 std::string("Index.source\ninfo.source\nother\n"));
        QCOMPARE(Sandbox::Read(site.Out("info.html")), std::string("about page"));

        // A style sheet's output has the same name as its source, so style.css becomes main.css
        // there and the line says file, not html-file.
        QVERIFY(site.Cmd().tvProjectEdited(site.Node("style.css"), "main.css"));
        QVERIFY(site.s->Logged("P:   file style.css in " + out + " renamed"));
        QCOMPARE(Sandbox::Read(site.Out("main.css")), std::string("css copy"));

        // The open page: the status bar follows it.
        QVERIFY(site.Cmd().tvProjectEdited(site.Node("index.source"), "home.source"));
        QCOMPARE(site.s->view.panels[0], std::string("home.source"));
        QCOMPARE(Sandbox::Read(site.File("home.source")), std::string("home"));
    }

    void refusedRenamesKeepTheOldTextAndStillSave() {
        struct Case {
            std::string newText;
            std::deque<bool> answers;
            std::string error;
        };
        // The second case changes the extension, which asks first and is answered No. The last one
        // names a directory that does not exist, so the file could not be moved there.
        const Case cases[] = {
            {"", {}, "P: error: empty filename"},
            {"a.md", {false}, "P: error: extensions different"},
            // Never onto an existing file.
            {"taken.source", {}, "P: error: illegal filename"},
            {"missing-dir/b.source", {}, "P: error: illegal filename"},
        };
        for (const Case& c : cases) {
            Site site("a.source\ntaken.source\n", {{"a.source", "a"}, {"taken.source", "taken"}});
            site.s->ask.yesNoAnswers = c.answers;
            QVERIFY(!site.Cmd().tvProjectEdited(site.Node("a.source"), c.newText));
            QCOMPARE(site.Take(), Lines({"P: rename a.source …", c.error,
                                         "P: End Editing: a.source", "P: project.velko saved"}));
            // The names are unchanged but the endings are now "\r\n", which shows that the file
            // was written again.
            QCOMPARE(site.ProjectFile(), std::string("a.source\r\ntaken.source\r\n"));
            QCOMPARE(Sandbox::Read(site.File("a.source")), std::string("a"));
            QCOMPARE(Sandbox::Read(site.File("taken.source")), std::string("taken"));
        }
        // A source that does not exist is reported as false, without an exception.
        QVERIFY(RenameNoReplace("/nonexistent/x", "/nonexistent/y") == false);
    }

    void renameWithoutFileOrOutsideTheProjectRenamesTheNode() {
        Site site("nofile.source\n../up.source\n", {{"up.html", "not an output file"}});
        Sandbox::Write(site.box.Path("up.source"), "up");
        // Out("") is the output directory itself. It has to exist for a path through it and back
        // up with "../" to resolve; without it the check on up.html would hold even if that name
        // were used.
        std::filesystem::create_directories(site.Out(""));
        QVERIFY(site.Cmd().tvProjectEdited(site.Node("nofile.source"), "x.source"));
        QCOMPARE(site.Take(),
                 Lines({"P: rename nofile.source …", "P: … done, but file does not exists",
                        "P: End Editing: x.source", "P: project.velko saved"}));

        // Output names that would leave the output directory are left alone.
        QVERIFY(site.Cmd().tvProjectEdited(site.Node("../up.source"), "../down.source"));
        // The page file itself does follow its node outside the project; just the output names are
        // held back.
        QCOMPARE(Sandbox::Read(site.box.Path("down.source")), std::string("up"));
        QCOMPARE(Sandbox::Read(site.File("up.html")), std::string("not an output file"));
        QCOMPARE(site.ProjectFile(), std::string("x.source\r\n../down.source\r\n"));

        // A cancelled edit logs and writes nothing.
        site.Take();
        // The true marks the edit as cancelled: the End Editing line still comes, but no save line
        // follows it.
        site.Cmd().tvProjectEditingEnd(site.Node("x.source"), true);
        QCOMPARE(site.Take(), Lines({"P: End Editing: x.source"}));
    }

    void showOpensTheGeneratedPage() {
        struct Case {
            std::string selected;
            // What the program starter below returns, so false plays a browser that cannot be
            // started.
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
            // Replaces the real start, so no browser opens, and keeps the arguments to compare.
            // The lambda refers to address and c, which both live until the end of this round.
            site.s->wb.Programs().SetProgramStarter(
                [&](const std::string&, const std::string& arguments, const std::string&) {
                    address = arguments;
                    return c.started;
                });
            site.Select(c.selected);
            site.Cmd().miProjShowClick();
            const std::string browser = site.s->wb.StateData().settings.programs.internet;
            const std::string out = site.OutputDir();
            // Checked for the failing start too, since the address is handed over before the
            // result is known. A style sheet has no page of its own, so index.html is shown
            // instead.
            QCOMPARE(address, out + (c.selected == "style.css" ? "index.html" : "about.html"));
            QCOMPARE(site.Take(),
                     Lines({"P: show …", c.started ? "P: … " + browser + " " + out + c.line
                                                   : "P: … " + browser + " can't be started!"}));
        }
    }

    void tidyUpAsksAboutFilesWithoutNode() {
        // Each file stands for one rule: two have a node, three have none and are asked about, the
        // cache file and the debug log go without a question, and menu.div stays without one.
        Site site("index.source\nkept.html\n", {{"index.source", "i"},
                                                {"kept.html", "k"},
                                                {"orphan.source", "o"},
                                                {"index.source_cached", "c"},
                                                {"page.html", "p"},
                                                {"notes.txt", "n"},
                                                {"menu.div", "m"},
                                                {"velko_debug.log", "d"}});
        // Answers in the order of the questions: Yes for orphan.source, No for page.html, Yes for
        // notes.txt.
        site.s->ask.yesNoAnswers = {true, false, true};
        site.Cmd().miProjTidyUpClick();
        QCOMPARE(site.s->ask.questions,
                 Lines({"Deletion|orphan.source has no project entry, delete?",
                        "Deletion|page.html has no project entry, delete?",
                        "Deletion|notes.txt has no project entry, delete?"}));
        QCOMPARE(site.Take(),
                 Lines({"tidy up …", "  index.source_cached deleted", "  orphan.source deleted",
                        "  page.html not deleted", "  notes.txt deleted",
                        "  velko_debug.log deleted", "… done"}));
        // Files that were asked about go to the trash, where they can be recovered; the cache file
        // and the log are deleted without passing through it.
        QCOMPARE(site.s->ask.trashed, Lines({site.File("orphan.source"), site.File("notes.txt")}));
        for (const char* kept : {"index.source", "kept.html", "page.html", "menu.div"})
            QVERIFY(Sandbox::Exists(site.File(kept)));
        QVERIFY(!Sandbox::Exists(site.File("index.source_cached")));
    }

    void changesAreRefusedWhileGenerating() {
        Sandbox box;
        const std::string project = SmallSite(box);
        Started s(box, project);
        s.view.Select("page.source");
        // Answers are queued so that a command slipping past the guard would really change the
        // project and be noticed, instead of stopping at an aborted chooser or a No.
        s.ask.insertTypes = {0};
        s.ask.yesNoAnswers = {true, true};
        s.wb.Generate().miGenerateClick();
        // Generating goes on after the click returns, and the calls below prove something only
        // while it is still running.
        QVERIFY(s.wb.Busy());
        TreeCommands& cmd = s.wb.TreeCmds();
        cmd.pmiProjectInsertClick();
        cmd.pmiProjectDeleteClick();
        cmd.pmiProjectParentClick();
        cmd.pmiProjectRenameClick();
        QVERIFY(!cmd.tvProjectEdited(s.view.selected, "x.source"));
        cmd.tvProjectDragDrop(s.view.selected, s.wb.Tree().First(), MoveRelation::Before);
        cmd.miProjTidyUpClick();
        // One message for each of the seven calls above: insert, delete, move, rename, the
        // finished edit, drop and tidy up.
        QCOMPARE(s.ask.messages.size(), std::size_t(7));
        s.view.RunTicker();
        // The "\n" endings are still there, so nothing saved the project file, neither the refused
        // commands nor the generating.
        QCOMPARE(Sandbox::Read(project + "/project.velko"),
                 std::string("velko.template\nindex.source\n\tpage.source\n"));
        QVERIFY(s.view.treeCalls.empty());
        // The queued type is still there, so the insert was refused before its chooser was shown.
        QCOMPARE(s.ask.insertTypes.size(), std::size_t(1));
    }
};

// Runs with a QCoreApplication and so needs no display; this works because the view here is a fake
// without widgets.
QTEST_GUILESS_MAIN(TreeCommandsTest)
#include "tree_commands_test.moc"
