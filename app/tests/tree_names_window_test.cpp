// The tree's names through the real main window (offscreen): a rename typed into the tree's
// in-place editor and committed with Enter, a delete from its action, a help page from the Help
// menu. After each, the tree shown equals project.velko read back, and equals the tree a window
// started afresh on the project shows.

#include <QAction>
#include <QLineEdit>
#include <QtTest>
#include <cstdlib>
#include <utility>
#include <vector>

#include "main_window.h"
#include "page_tree_model.h"
#include "project_tree_view.h"
#include "qt_text.h"
#include "site_facts.h"
#include "started_workbench.h"

using namespace velko;
using namespace velko::testing;

namespace {

using Rows = std::vector<std::pair<int, std::string>>;  // depth, node text bytes

// The rows the window's tree shows, in tree order. The bytes come from the node behind each
// row; the text shown must be those bytes read as UTF-8.
void CollectRows(const PageTreeModel& model, const QModelIndex& parent, int depth, Rows& rows) {
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        const std::string& text =
            model.Tree().Text(NodeId(model.data(index, PageTreeModel::kNodeIdRole).toInt()));
        if (model.data(index).toString() != ToQString(text)) rows.emplace_back(-1, "shown wrong");
        rows.emplace_back(depth, text);
        CollectRows(model, index, depth + 1, rows);
    }
}

Rows Shown(const TfrmMain& window) {
    Rows rows;
    CollectRows(window.tvProject()->Model(), {}, 0, rows);
    return rows;
}

Rows ReadBack(const std::string& project) {
    PageTree tree;
    if (tree.Parse(Sandbox::Read(project + "/project.velko"))) return {{-1, "unreadable"}};
    Rows rows;
    for (NodeId node : tree.InTreeOrder()) rows.emplace_back(tree.Level(node), tree.Text(node));
    return rows;
}

// A window on the project named in velko.config, shown so the tree can be edited in place.
struct Window {
    FakeInteraction ask;
    TfrmMain frm;
    explicit Window(const Sandbox& box) : frm(&ask, box.Env(box.Path("start"))) {
        frm.FormCreate();
        frm.show();
    }
    NodeId Node(const std::string& text) {
        const PageTree& tree = frm.workbench().Tree();
        for (NodeId node : tree.InTreeOrder())
            if (tree.Text(node) == text) return node;
        return kNoNode;
    }
};

// The project's tree on screen equals project.velko, and a window started afresh shows it.
bool SurvivesRestart(Window& w, const Sandbox& box, const std::string& project) {
    const Rows shown = Shown(w.frm);
    if (shown != ReadBack(project)) return false;
    Window again(box);
    return Shown(again.frm) == shown;
}

// Renames `node` in the tree's in-place editor: F2's action, `edit` applied to the editor,
// Enter.
template <typename Edit>
bool RenameWith(Window& w, NodeId node, Edit edit) {
    w.frm.tvProject()->SelectNode(node);
    w.frm.FindAction("pmiProjectRename")->trigger();
    auto* editor = w.frm.tvProject()->viewport()->findChild<QLineEdit*>();
    if (!editor) return false;
    edit(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    return true;
}

bool RenameInPlace(Window& w, NodeId node, const QString& text) {
    return RenameWith(w, node, [&](QLineEdit* editor) {
        editor->selectAll();
        QTest::keyClicks(editor, text);
    });
}

std::string SiteWith(const Sandbox& box, const std::string& projectFile,
                     const std::vector<std::string>& files) {
    const std::string project = box.Project("site", projectFile);
    for (const std::string& name : files) Sandbox::Write(project + "/" + name, name + " bytes");
    Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + project + "\n");
    return project;
}

}  // namespace

class TreeNamesWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // Velko's own files, a directory, the output directory and another entry's file are
    // refused, whether or not the node has a file: the node keeps its text, nothing moves.
    void refusedNamesLeaveTreeAndFiles() {
        std::vector<QString> names = {"sub", "website", "website/x.html", "b.source"};
        for (const KeptFile& kept : KeptProjectFiles())
            names.push_back(ToQString(std::string(kept.name)));
        for (const QString& name : names) {
            Sandbox box;
            const std::string project =
                SiteWith(box, "a.source\nnofile.source\nb.source\n", {"a.source", "sub/keep"});
            Window w(box);
            for (const std::string node : {"a.source", "nofile.source"}) {
                w.ask.errors.clear();
                QVERIFY(RenameInPlace(w, w.Node(node), name));
                QTRY_COMPARE(w.ask.errors.size(), std::size_t(1));
                QVERIFY2(w.ask.errors[0].starts_with("\"" + name.toStdString() + "\""),
                         w.ask.errors[0].c_str());
                QVERIFY(w.Node(node) != kNoNode);
                QVERIFY(SurvivesRestart(w, box, project));
            }
            QCOMPARE(Sandbox::Read(project + "/a.source"), std::string("a.source bytes"));
            QVERIFY(Sandbox::Read(project + "/project.velko").find("a.source\r\nnofile.source") !=
                    std::string::npos);
        }
    }

    // A move out of the repository asks first, No by default; Yes moves the file.
    void repositoryMoveAsksFirst() {
        Sandbox box;
        const std::string project = SiteWith(box, "index.source\nclip.repo\n", {"index.source"});
        Sandbox::Write(box.RepoDir() + "clip.repo", "shared");
        Window w(box);
        w.ask.yesNoAnswers = {true};  // the extension; the move is left at No
        QVERIFY(RenameInPlace(w, w.Node("clip.repo"), "clip.source"));
        QTRY_COMPARE(w.ask.questions.size(), std::size_t(2));
        QVERIFY(w.ask.questions[1].starts_with("Move file|"));
        QCOMPARE(Sandbox::Read(box.RepoDir() + "clip.repo"), std::string("shared"));
        QVERIFY(w.Node("clip.repo") != kNoNode);
        QVERIFY(SurvivesRestart(w, box, project));

        w.ask.yesNoAnswers = {true, true};
        QVERIFY(RenameInPlace(w, w.Node("clip.repo"), "clip.source"));
        QTRY_VERIFY(w.Node("clip.source") != kNoNode);
        QCOMPARE(Sandbox::Read(project + "/clip.source"), std::string("shared"));
        QVERIFY(!Sandbox::Exists(box.RepoDir() + "clip.repo"));
        QVERIFY(SurvivesRestart(w, box, project));
    }

    // Renaming preferences.list says the settings will no longer be read from it; No keeps it.
    void preferencesRenameAsksFirst() {
        Sandbox box;
        const std::string project =
            SiteWith(box, "preferences.list\nindex.source\n", {"index.source"});
        Window w(box);
        const std::string settings = Sandbox::Read(project + "/preferences.list");
        QVERIFY(RenameInPlace(w, w.Node("preferences.list"), "old.list"));
        QTRY_COMPARE(w.ask.questions.size(), std::size_t(1));
        QVERIFY(w.ask.questions[0].find("no longer read from old.list") != std::string::npos);
        QCOMPARE(Sandbox::Read(project + "/preferences.list"), settings);
        QVERIFY(!Sandbox::Exists(project + "/old.list"));
        QVERIFY(SurvivesRestart(w, box, project));
    }

    // The page in the editor cannot be deleted through another spelling of its name.
    void openPageGuardComparesFiles() {
        Sandbox box;
        const std::string project =
            SiteWith(box, "a.source\n./a.source\nb.source\n", {"a.source", "b.source"});
        Window w(box);
        w.frm.tvProject()->SelectNode(w.Node("a.source"));
        w.frm.workbench().OpenSelectedPage();
        QCOMPARE(w.frm.workbench().CurrentFile(), std::string("a.source"));
        w.ask.yesNoAnswers = {true, true};
        w.frm.tvProject()->SelectNode(w.Node("./a.source"));
        w.frm.FindAction("pmiProjectDelete")->trigger();
        QCOMPARE(w.ask.messages, std::vector<std::string>{"P: couldn't delete opened file!"});
        QVERIFY(w.ask.questions.empty());
        QCOMPARE(Sandbox::Read(project + "/a.source"), std::string("a.source bytes"));
        QVERIFY(w.Node("./a.source") != kNoNode);
        QVERIFY(SurvivesRestart(w, box, project));
    }

    // A name that is not UTF-8 keeps its bytes through an edit of the rest of it, in the tree,
    // in project.velko and on disk.
    void nameThatIsNotUtf8KeepsItsBytes() {
        Sandbox box;
        const std::string project =
            SiteWith(box, "index.source\ncaf\xe9.source\n", {"index.source", "caf\xe9.source"});
        Window w(box);
        QVERIFY(RenameWith(w, w.Node("caf\xe9.source"), [](QLineEdit* editor) {
            editor->end(false);
            editor->cursorBackward(false, 7);
            QTest::keyClicks(editor, "-2");
        }));
        QTRY_VERIFY(w.Node("caf\xe9-2.source") != kNoNode);
        QCOMPARE(Sandbox::Read(project + "/caf\xe9-2.source"), std::string("caf\xe9.source bytes"));
        QCOMPARE(Sandbox::Read(project + "/project.velko"),
                 std::string("index.source\r\ncaf\xe9-2.source\r\n"));
        QVERIFY(w.ask.errors.empty());
        QVERIFY(SurvivesRestart(w, box, project));
    }

    // A help page below a long installation path reaches the browser whole.
    void helpAddressIsNeverCut() {
        Sandbox box;
        const std::string project = SiteWith(box, "index.source\n", {"index.source"});
        const std::string base = "file:///opt/" + std::string(300, 'd') + "/doc";
        qputenv("VELKO_DOC_BASE", QByteArray::fromStdString(base));
        Window w(box);
        qunsetenv("VELKO_DOC_BASE");
        std::vector<std::string> started;
        w.frm.workbench().Programs().SetProgramStarter(
            [&](const std::vector<std::string>& words, const std::string&) {
                started.push_back(words.back());
                return true;
            });
        w.frm.FindAction("MenuItem4")->trigger();
        QCOMPARE(started, std::vector<std::string>{base + "/velko/markdown.html"});
        QVERIFY(SurvivesRestart(w, box, project));
    }
};

QTEST_MAIN(TreeNamesWindowTest)
#include "tree_names_window_test.moc"
