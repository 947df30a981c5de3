// The page tree's change reports (TreeEditor), the item model over the tree and the tree view:
// every change reaches the view as the rows it touches, and the other nodes keep their
// expanded or collapsed state.

#include "page_tree_model.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>
#include <filesystem>
#include <string>
#include <vector>

#include "project_tree_view.h"
#include "tree_editor.h"
#include "velko_error.h"

using namespace velko;

namespace {

// The fixture of the change table, with its node ids:
//   a (0)
//       a1 (1)
//       a2 (2)
//   b (3)
//   c (4)
//       c1 (5)
constexpr const char* kFixture = "a\n\ta1\n\ta2\nb\nc\n\tc1\n";
// Parse numbers nodes in line order from 0, so these enumerators equal the ids in the fixture. The
// next free id is 6, which the table expects from every insertion.
enum : NodeId { A, A1, A2, B, C, C1 };

PageTree Parsed(std::string_view text) {
    PageTree tree;
    tree.Parse(text);
    return tree;
}

// Writes a position as parent/row. A top-level node has kNoNode as parent, which prints as -1, so
// "-1/3" is the fourth top-level row.
std::string Place(NodeId parent, int row) {
    return std::to_string(parent) + "/" + std::to_string(row);
}

// Writes down every report, and every report that sees the tree in the wrong state: an "about
// to" report must see the old tree, its partner the new one.
class Recorder : public PageTreeObserver {
  public:
    // Holds a reference and reads the tree during the reports, so the tree must outlive the
    // recorder.
    explicit Recorder(const PageTree& tree) : tree_(tree) {}

    // A trailing "?" marks the report before a change, and the past form marks the one after it.
    std::vector<std::string> calls;
    // Stays empty as long as each checked report finds the tree in the state it should.
    std::vector<std::string> faults;

    void TreeAboutToBeReplaced() override { calls.push_back("replace?"); }
    void TreeReplaced() override { calls.push_back("replaced"); }
    void RowsAboutToBeInserted(NodeId parent, int row, int count) override {
        calls.push_back("insert? " + Place(parent, row) + " x" + std::to_string(count));
        // Kept for RowsInserted, which can only judge the growth by comparing with the count from
        // before. The two reports must therefore come as a pair, with no other insertion between
        // them.
        childCount_ = int(tree_.ChildCount(parent));
        // A row equal to the child count is allowed, because that is an append: row 3 under three
        // top-level nodes.
        Expect(row <= childCount_, "insert beyond the last row");
    }
    void RowsInserted(NodeId parent, int row, int count) override {
        calls.push_back("inserted " + Place(parent, row) + " x" + std::to_string(count));
        Expect(int(tree_.ChildCount(parent)) == childCount_ + count, "rows not inserted yet");
    }
    void NodeAboutToBeRemoved(NodeId node, NodeId parent, int row) override {
        calls.push_back("remove? " + std::to_string(node) + " at " + Place(parent, row));
        // IsValid comes first, so that At asks the tree for the parent and row of an existing node
        // only.
        Expect(tree_.IsValid(node) && At(node) == Place(parent, row), "removing from elsewhere");
    }
    void NodeRemoved(NodeId node, NodeId parent, int row) override {
        calls.push_back("removed " + std::to_string(node) + " at " + Place(parent, row));
        // The node's old place can no longer be asked from the tree here; parent and row come with
        // the report.
        Expect(!tree_.IsValid(node), "removed node still there");
    }
    void NodeAboutToMove(const NodeMove& m) override {
        calls.push_back("move? " + Move(m));
        Expect(At(m.node) == Place(m.oldParent, m.oldRow), "moving from elsewhere");
    }
    void NodeMoved(const NodeMove& m) override {
        calls.push_back("moved " + Move(m));
        // newRow is the row the node ends up in, counted without the node at its old place. Moving
        // a before c in a, b, c gives row 1, since b, a, c is the outcome. Qt's beginMoveRows
        // counts with the node still in place and would take 2 for the same move.
        Expect(At(m.node) == Place(m.newParent, m.newRow), "moved elsewhere");
    }
    void NodeTextChanged(NodeId node) override {
        // Reads the text from the tree instead of the report, so "text 3 renamed" in the list also
        // shows that the new text was already stored when the report came.
        calls.push_back("text " + std::to_string(node) + " " + tree_.Text(node));
    }

  private:
    std::string At(NodeId node) const {
        return Place(tree_.Parent(node), tree_.IndexInParent(node));
    }
    static std::string Move(const NodeMove& m) {
        return std::to_string(m.node) + " " + Place(m.oldParent, m.oldRow) + ">" +
               Place(m.newParent, m.newRow);
    }
    void Expect(bool ok, const char* fault) {
        // Names the fault after the latest entry in calls, so a report must record itself before
        // it checks anything.
        if (!ok) faults.push_back(calls.back() + ": " + fault);
    }

    const PageTree& tree_;
    int childCount_ = 0;
};

enum class Op { Append, InsertAt, Delete, Up, Down, ToParent, ToChild, Move, SetText, Parse };

// Only Op::Move reads target and relation, and Op::Parse ignores node as well. The other cases
// still fill these fields to reach result and calls, which come later in the aggregate.
struct EditCase {
    const char* name;
    Op op;
    NodeId node;
    NodeId target = kNoNode;
    MoveRelation relation = MoveRelation::AsChild;
    std::string result;              // what the call returns, as text ("" for void)
    std::vector<std::string> calls;  // the reports, in order
};

// Runs a case on a TreeEditor or straight on a PageTree, which take the same calls.
template <class Tree>
std::string Apply(Tree& tree, const EditCase& c) {
    // Turns every outcome into text, so that bools, new ids and void calls can share one expected
    // field.
    auto yes = [](bool b) { return std::string(b ? "true" : "false"); };
    switch (c.op) {
        case Op::Append:
            return std::to_string(tree.AppendChild(c.node, "new"));
        case Op::InsertAt:
            return std::to_string(tree.InsertAtLevelOf(c.node, "new"));
        case Op::Delete:
            tree.Delete(c.node);
            return "";
        case Op::Up:
            return yes(tree.MoveUp(c.node));
        case Op::Down:
            return yes(tree.MoveDown(c.node));
        case Op::ToParent:
            return yes(tree.MoveToParent(c.node));
        case Op::ToChild:
            return yes(tree.MoveToChild(c.node));
        case Op::Move:
            return yes(tree.Move(c.node, c.target, c.relation));
        case Op::SetText:
            tree.SetText(c.node, "renamed");
            return "";
        case Op::Parse:
            // What Parse returns tests true on an error. Here z has three tabs below a line with
            // one, so it skips a level and the answer is "error". The tree is replaced all the
            // same, as the reports expected for this case show.
            return tree.Parse("x\n\ty\n\t\t\tz\n") ? "error" : "ok";
    }
    return "";
}

// An empty list of reports stands for two outcomes: a refused call, with result "false", and an
// accepted move that leaves the node where it is, with result "true". Observers must hear nothing
// in either case.
const std::vector<EditCase>& EditCases() {
    using R = MoveRelation;
    // Built once and shared by the tests that loop over it; each case assumes a fresh fixture.
    // Some places worth knowing: an insertion at the level of a1 goes behind the last sibling
    // (0/2, not 0/1), a2 moved to its parent's level takes the row of a (-1/0) and pushes a down,
    // and b moved to child becomes the last child of the sibling before it (0/2).
    static const std::vector<EditCase> cases = {
        {"append to the top level",
         Op::Append,
         kNoNode,
         kNoNode,
         R::AsChild,
         "6",
         {"insert? -1/3 x1", "inserted -1/3 x1"}},
        {"append to a leaf",
         Op::Append,
         B,
         kNoNode,
         R::AsChild,
         "6",
         {"insert? 3/0 x1", "inserted 3/0 x1"}},
        {"insert beside a child",
         Op::InsertAt,
         A1,
         kNoNode,
         R::AsChild,
         "6",
         {"insert? 0/2 x1", "inserted 0/2 x1"}},
        {"insert with nothing selected",
         Op::InsertAt,
         kNoNode,
         kNoNode,
         R::AsChild,
         "6",
         {"insert? -1/3 x1", "inserted -1/3 x1"}},
        {"delete a node with children",
         Op::Delete,
         A,
         kNoNode,
         R::AsChild,
         "",
         {"remove? 0 at -1/0", "removed 0 at -1/0"}},
        {"delete a last child",
         Op::Delete,
         C1,
         kNoNode,
         R::AsChild,
         "",
         {"remove? 5 at 4/0", "removed 5 at 4/0"}},
        {"delete a deleted node", Op::Delete, 99, kNoNode, R::AsChild, "", {}},
        {"up", Op::Up, B, kNoNode, R::AsChild, "true", {"move? 3 -1/1>-1/0", "moved 3 -1/1>-1/0"}},
        {"up a first child", Op::Up, A1, kNoNode, R::AsChild, "false", {}},
        {"down",
         Op::Down,
         A,
         kNoNode,
         R::AsChild,
         "true",
         {"move? 0 -1/0>-1/1", "moved 0 -1/0>-1/1"}},
        {"down a last node", Op::Down, C, kNoNode, R::AsChild, "false", {}},
        {"to parent",
         Op::ToParent,
         A2,
         kNoNode,
         R::AsChild,
         "true",
         {"move? 2 0/1>-1/0", "moved 2 0/1>-1/0"}},
        {"to parent at the top level", Op::ToParent, B, kNoNode, R::AsChild, "false", {}},
        {"to child",
         Op::ToChild,
         B,
         kNoNode,
         R::AsChild,
         "true",
         {"move? 3 -1/1>0/2", "moved 3 -1/1>0/2"}},
        {"to child of a leaf",
         Op::ToChild,
         A2,
         kNoNode,
         R::AsChild,
         "true",
         {"move? 2 0/1>1/0", "moved 2 0/1>1/0"}},
        {"to child without a previous sibling", Op::ToChild, A, kNoNode, R::AsChild, "false", {}},
        {"before an earlier sibling",
         Op::Move,
         A2,
         A1,
         R::Before,
         "true",
         {"move? 2 0/1>0/0", "moved 2 0/1>0/0"}},
        {"before a later sibling",
         Op::Move,
         A,
         C,
         R::Before,
         "true",
         {"move? 0 -1/0>-1/1", "moved 0 -1/0>-1/1"}},
        {"before its own next sibling stays", Op::Move, A1, A2, R::Before, "true", {}},
        {"behind a later sibling",
         Op::Move,
         A1,
         A2,
         R::Behind,
         "true",
         {"move? 1 0/0>0/1", "moved 1 0/0>0/1"}},
        {"behind an earlier sibling",
         Op::Move,
         C,
         A,
         R::Behind,
         "true",
         {"move? 4 -1/2>-1/1", "moved 4 -1/2>-1/1"}},
        {"behind its own previous sibling stays", Op::Move, B, A, R::Behind, "true", {}},
        {"behind a node elsewhere",
         Op::Move,
         C1,
         A1,
         R::Behind,
         "true",
         {"move? 5 4/0>0/1", "moved 5 4/0>0/1"}},
        {"as child of another node",
         Op::Move,
         A,
         C,
         R::AsChild,
         "true",
         {"move? 0 -1/0>4/1", "moved 0 -1/0>4/1"}},
        {"as child of its own parent goes last",
         Op::Move,
         A1,
         A,
         R::AsChild,
         "true",
         {"move? 1 0/0>0/1", "moved 1 0/0>0/1"}},
        {"as child of its own parent when last stays", Op::Move, C1, C, R::AsChild, "true", {}},
        {"into its own subtree", Op::Move, A, A1, R::AsChild, "false", {}},
        {"onto itself", Op::Move, B, B, R::Before, "false", {}},
        {"text", Op::SetText, B, kNoNode, R::AsChild, "", {"text 3 renamed"}},
        {"parse a new tree",
         Op::Parse,
         kNoNode,
         kNoNode,
         R::AsChild,
         "error",
         {"replace?", "replaced"}},
    };
    return cases;
}

// Every node's index, parent, row, child count and text against the tree; empty when they
// all agree.
QString ModelMismatch(const PageTreeModel& model, const PageTree& tree) {
    // The loop below visits only nodes the tree has, so surplus rows in the model would slip past
    // it. The counts, here for the top level and in the loop for each node, catch those.
    if (model.rowCount() != int(tree.ChildCount(kNoNode))) return QStringLiteral("top rows");
    for (NodeId node : tree.InTreeOrder()) {
        const QModelIndex index = model.IndexOf(node);
        // For a top-level node this is IndexOf(kNoNode), the invalid index, which is also what the
        // model must give as its parent.
        const QModelIndex parent = model.IndexOf(tree.Parent(node));
        const QString at = QStringLiteral("node %1: ").arg(node);
        if (model.NodeAt(index) != node) return at + "index";
        if (index.row() != tree.IndexInParent(node)) return at + "row";
        if (model.parent(index) != parent) return at + "parent";
        // Goes back from row and parent to the node. The index must equal the one from IndexOf, or
        // the view would treat them as two different items.
        if (model.index(index.row(), 0, parent) != index) return at + "index()";
        if (model.rowCount(index) != int(tree.ChildCount(node))) return at + "rows";
        // hasChildren is a virtual of its own that can disagree with rowCount, and the view relies
        // on it when deciding whether a row can be expanded.
        if (model.hasChildren(index) != tree.HasChildren(node)) return at + "hasChildren";
        if (index.data().toString().toStdString() != tree.Text(node)) return at + "text";
    }
    return {};
}

// The nodes the view shows, top to bottom, as it has laid them out.
std::vector<NodeId> VisibleRows(const ProjectTreeView& view) {
    std::vector<NodeId> rows;
    // indexBelow follows the view's own layout and passes over rows hidden by a collapsed node. An
    // empty model gives an invalid first index, so the result is empty.
    for (QModelIndex i = view.Model().index(0, 0); i.isValid(); i = view.indexBelow(i)) {
        rows.push_back(view.Model().NodeAt(i));
    }
    return rows;
}

// The nodes that should show: tree order without the nodes below a collapsed one.
std::vector<NodeId> ExpectedRows(const ProjectTreeView& view, const PageTree& tree) {
    std::vector<NodeId> rows;
    // With a collapsed in the fixture: a leads to its sibling b, b to c, c to its child c1.
    // Neither c1 nor c has a next sibling, so the climb reaches kNoNode and the walk ends with 0,
    // 3, 4, 5.
    for (NodeId n = tree.First(); n != kNoNode;) {
        rows.push_back(n);
        NodeId next = view.IsNodeExpanded(n) ? tree.FirstChild(n) : kNoNode;
        // Without a child to enter, climbs from the node itself until an ancestor has a next
        // sibling.
        for (NodeId up = n; next == kNoNode && up != kNoNode; up = tree.Parent(up)) {
            next = tree.NextSibling(up);
        }
        n = next;
    }
    return rows;
}

// A chain as it comes from a project file: every line one level deeper than the one before.
PageTree Chain(int depth) {
    std::string text;
    // Line i carries i tabs, so each node's id equals its level. The text grows with the square of
    // the depth: 3000 lines hold 4,498,500 tabs.
    for (int i = 0; i < depth; ++i) text += std::string(std::size_t(i), '\t') + "level\n";
    return Parsed(text);
}

// A view over its own tree, shown, with the editor that changes the tree through the view.
struct ShownTree {
    explicit ShownTree(PageTree initial) : tree(std::move(initial)) {
        view.resize(300, 400);
        // The view gets the address of the member, not of the constructor's argument, so a
        // ShownTree has to stay where it was built.
        view.SetTree(&tree);
        view.show();
    }
    // The order of these members matters: the editor is initialized from the tree and the view,
    // and on destruction the view goes before the tree it points to.
    PageTree tree;
    ProjectTreeView view;
    // The view itself is the observer, so edits made here reach it as reports, without another
    // SetTree.
    TreeEditor editor{tree, &view};
};

}  // namespace

class PageTreeModelTest : public QObject {
    Q_OBJECT

  private slots:
    void editorReportsEachChangeWithItsRows() {
        for (const EditCase& c : EditCases()) {
            // Two equal trees per case: one changed through the editor, one by the plain call, to
            // compare at the end.
            PageTree tree = Parsed(kFixture);
            PageTree direct = Parsed(kFixture);
            Recorder recorder(tree);
            TreeEditor editor(tree, &recorder);
            const std::string result = Apply(editor, c);
            QVERIFY2(result == c.result, c.name);
            QVERIFY2(recorder.calls == c.calls, c.name);
            // The message may be evaluated even when the check holds, so it takes faults[0] only
            // if there is one.
            QVERIFY2(recorder.faults.empty(), (std::string(c.name) + ": " +
                                               (recorder.faults.empty() ? "" : recorder.faults[0]))
                                                  .c_str());
            // The editor changes the tree exactly as the tree's own call does.
            QVERIFY2(Apply(direct, c) == result, c.name);
            // The written text covers structure and node texts but not ids. The id of an inserted
            // node is covered by the result compared before.
            QVERIFY2(tree.Write("\n") == direct.Write("\n"), c.name);
        }
    }

    void editorLoadsAndReplacesAsOneChange() {
        PageTree tree = Parsed(kFixture);
        Recorder recorder(tree);
        TreeEditor editor(tree, &recorder);
        // The process id in the name keeps test runs at the same time out of each other's folder.
        const auto dir = std::filesystem::path(QDir::tempPath().toStdString()) /
                         ("velko-tree-" + std::to_string(QCoreApplication::applicationPid()));
        // Makes the folder only; the project file is not written until SaveProjectTree below.
        std::filesystem::create_directories(dir);
        // An unreadable project file leaves the tree and the view untouched.
        QVERIFY_THROWS_EXCEPTION(VelkoError, editor.Load(dir.string()));
        // Not even the "about to" report may have gone out: an observer that heard it would wait
        // for a partner that never comes.
        QVERIFY(recorder.calls.empty());
        QCOMPARE(tree.Write("\n"), std::string(kFixture));

        SaveProjectTree(dir.string(), Parsed("p\n\tq\n"));
        // A false result means the text was read without an error, as with Parse.
        QVERIFY(!editor.Load(dir.string()));
        editor.Clear();
        // Comes before the comparisons below because a failing QCOMPARE returns from the function
        // at once and would leave the folder behind.
        std::filesystem::remove_all(dir);
        QCOMPARE(recorder.calls,
                 (std::vector<std::string>{"replace?", "replaced", "replace?", "replaced"}));
        QVERIFY(tree.Empty());
        // The tree is empty now, so neither 7 nor 0 names a node. Both calls must throw before
        // reporting, which the unchanged count of four confirms.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, editor.AppendChild(7, "x"));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, editor.SetText(0, "x"));
        QVERIFY(recorder.calls.size() == 4);
        // A text project.velko could not hold never reaches the tree.
        const NodeId top = editor.AppendChild(kNoNode, "top");
        // Drops the two reports of the append above, so that the check below sees only what the
        // refused calls send.
        recorder.calls.clear();
        // A line break would make two nodes out of one when read back, and a leading tab, tried
        // below, would count as a level.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, editor.AppendChild(top, "a\nb"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, editor.InsertAtLevelOf(top, " a"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, editor.SetText(top, "\ttop"));
        QVERIFY(recorder.calls.empty());
        QCOMPARE(tree.Write("\n"), std::string("top\n"));
    }

    void modelFollowsEachChangeRowByRow() {
        for (const EditCase& c : EditCases()) {
            PageTree tree = Parsed(kFixture);
            PageTreeModel model(tree);
            // Listens to the model's signals and checks them for consistency during the change, so
            // it has to exist before the editor is used.
            QAbstractItemModelTester tester(&model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
            std::vector<QPersistentModelIndex> held;
            // Persistent indexes are updated by the model's row signals, so they show whether the
            // reported rows were the right ones, which fresh indexes could not.
            for (NodeId n = 0; n <= C1; ++n) held.emplace_back(model.IndexOf(n));
            QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
            TreeEditor editor(tree, &model);
            Apply(editor, c);
            QVERIFY2(ModelMismatch(model, tree).isEmpty(),
                     qPrintable(c.name + (": " + ModelMismatch(model, tree))));
            // The new tree counts its ids from 0 again, so the held indexes and ids belong to
            // nodes that are gone and are not compared.
            if (c.op == Op::Parse) {
                QCOMPARE(resets.count(), 1);
                continue;
            }
            // A reset would also leave the model matching the tree, but the view would lose its
            // expanded states and selection.
            QVERIFY2(resets.isEmpty(), c.name);
            // Indexes held across the change follow their nodes; a removed node's go invalid.
            for (NodeId n = 0; n <= C1; ++n) {
                // Deleting a takes a1 and a2 with it although only a is reported, so the held
                // indexes of all three must be invalid.
                if (!tree.IsValid(n)) {
                    QVERIFY2(!held[std::size_t(n)].isValid(), c.name);
                    continue;
                }
                QVERIFY2(model.NodeAt(held[std::size_t(n)]) == n, c.name);
                QVERIFY2(held[std::size_t(n)].row() == tree.IndexInParent(n), c.name);
            }
        }
    }

    void modelShowsNodeTextsAsUtf8() {
        PageTree tree;
        const NodeId accented = tree.AppendChild(kNoNode, "caf\xc3\xa9.source");
        // The explicit length is needed because the zero byte would otherwise end the string after
        // two bytes.
        const NodeId broken = tree.AppendChild(kNoNode, std::string("a\xff\0b.html", 9));
        PageTreeModel model(tree);
        QCOMPARE(model.IndexOf(accented).data().toString(), QStringLiteral("café.source"));
        const QString shown = model.IndexOf(broken).data().toString();
        // The lone 0xFF byte becomes one replacement character and the zero byte is kept, so nine
        // bytes show as nine characters.
        QCOMPARE(shown.size(), 9);
        QCOMPARE(shown.at(1), QChar(QChar::ReplacementCharacter));
        QCOMPARE(shown.mid(2), QString::fromUtf8("\0b.html", 7));
        QCOMPARE(model.IndexOf(broken).data(PageTreeModel::kNodeIdRole).toInt(), broken);
        // The invalid index and kNoNode stand for each other in both directions; ModelMismatch
        // depends on this for the top level.
        QVERIFY(!model.IndexOf(kNoNode).isValid());
        QCOMPARE(model.NodeAt(QModelIndex()), kNoNode);
    }

    void viewKeepsExpandedStatesThroughEachChange() {
        for (const EditCase& c : EditCases()) {
            // A replaced tree has no old states to keep; the next test covers it.
            if (c.op == Op::Parse) continue;
            ShownTree s(Parsed(kFixture));
            // Gives the fixture one collapsed node among expanded ones. The selected b lies
            // outside a, since selecting a node below a would expand it again.
            s.view.CollapseNode(A);
            s.view.SelectNode(B);
            std::vector<bool> expanded;
            for (NodeId n = 0; n <= C1; ++n) expanded.push_back(s.view.IsNodeExpanded(n));
            QSignalSpy resets(&s.view.Model(), &QAbstractItemModel::modelReset);
            Apply(s.editor, c);
            QVERIFY2(resets.isEmpty(), c.name);
            // Covers the fixture's ids only. A node added by the case has no earlier state, and
            // its row is checked through VisibleRows.
            for (NodeId n = 0; n <= C1; ++n) {
                if (s.tree.IsValid(n)) {
                    QVERIFY2(s.view.IsNodeExpanded(n) == expanded[std::size_t(n)], c.name);
                }
            }
            QVERIFY2(VisibleRows(s.view) == ExpectedRows(s.view, s.tree), c.name);
            // Holds even when b is hidden. In the "to child" case b moves into the collapsed a,
            // which stays collapsed: the rows shown are 0, 4, 5 and b is still selected.
            if (s.tree.IsValid(B)) QVERIFY2(s.view.SelectedNode() == B, c.name);
        }
    }

    void viewShowsAReplacedTreeExpandedWithNothingSelected() {
        ShownTree s(Parsed(kFixture));
        s.view.SelectNode(C1);
        s.view.CollapseNode(A);
        // Delivers the pending report of the selection above before the spy starts, so that the
        // spy counts from zero.
        QCoreApplication::processEvents();
        QSignalSpy changes(&s.view, &ProjectTreeView::SelectedNodeChanged);

        // Six nodes again, so ids 0 to 5 are all reused: id 0, collapsed before, is now p and id 5
        // is u.
        s.editor.Parse("p\n\tq\n\t\tr\ns\nt\nu\n");
        QCOMPARE(s.view.SelectedNode(), kNoNode);
        for (NodeId n : s.tree.InTreeOrder()) QVERIFY(s.view.IsNodeExpanded(n));
        QCOMPARE(VisibleRows(s.view), s.tree.InTreeOrder());
        // The id of C1, selected before, now names another node: selecting it is a change.
        s.view.SelectNode(C1);
        QCOMPARE(s.view.currentIndex().data().toString(), QStringLiteral("u"));
        QCoreApplication::processEvents();
        // Going by ids alone, 5 before and 5 after would look like no change. The replacement has
        // to clear the remembered selection for this report to come.
        QCOMPARE(changes.count(), 1);

        s.view.SetTree(nullptr);
        QCOMPARE(s.view.Model().rowCount(), 0);
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 1);  // showing a tree reports nothing
    }

    void selectionChangesAreReportedOnceFromTheEventLoop() {
        ShownTree s(Parsed(kFixture));
        QSignalSpy changes(&s.view, &ProjectTreeView::SelectedNodeChanged);
        s.view.SelectNode(A1);
        s.view.SelectNode(B);
        QCOMPARE(changes.count(), 0);  // never from inside SelectNode
        QCoreApplication::processEvents();
        // The two selections before the event loop ran are merged into one report for the last of
        // them.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(s.view.SelectedNode(), B);

        // Away and back in one go is no change; a move keeps the selection.
        s.view.SelectNode(C);
        s.view.SelectNode(B);
        s.editor.MoveUp(B);
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 1);
        QCOMPARE(s.view.SelectedNode(), B);

        // Removing the selected node, or a node above it, leaves nothing selected.
        s.editor.Delete(B);
        // SelectedNode answers at once, while the signal for the same change waits for the event
        // loop.
        QCOMPARE(s.view.SelectedNode(), kNoNode);
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 2);
        s.view.SelectNode(A2);
        s.editor.Delete(A);
        QCOMPARE(s.view.SelectedNode(), kNoNode);
        // Left to itself, a Qt item view makes a neighbouring row current when the current one is
        // removed.
        QVERIFY(!s.view.currentIndex().isValid());
        QCoreApplication::processEvents();
        // The selection went from nothing to a2 and back to nothing before the event loop ran, so
        // there is nothing to report.
        QCOMPARE(changes.count(), 2);
        // Removing another node keeps the selection.
        s.view.SelectNode(C1);
        s.editor.Delete(s.editor.InsertAtLevelOf(C, "x"));
        QCOMPARE(s.view.SelectedNode(), C1);
        s.view.SelectNode(kNoNode);
        QCOMPARE(s.view.SelectedNode(), kNoNode);
    }

    void expandAndCollapseCommands() {
        ShownTree s(Parsed("a\n\tb\n\t\tc\n\t\t\td\n\te\nf\n"));
        // The ids follow the lines: d is 3, e is 4 and f is 5. Only the three nodes with children
        // are named, as only they have something to collapse.
        const NodeId a = 0, b = 1, c = 2;
        s.view.CollapseNode(a);  // the node and every node below it
        for (NodeId n : {a, b, c}) QVERIFY(!s.view.IsNodeExpanded(n));
        s.view.ExpandNode(a, false);  // one level
        QVERIFY(s.view.IsNodeExpanded(a));
        QVERIFY(!s.view.IsNodeExpanded(b));
        // b is shown but still collapsed, which hides c and d and leaves e and f.
        QCOMPARE(VisibleRows(s.view), (std::vector<NodeId>{a, b, 4, 5}));
        s.view.ExpandNode(a, true);  // the node and every node below it
        for (NodeId n : {a, b, c}) QVERIFY(s.view.IsNodeExpanded(n));
        QCOMPARE(VisibleRows(s.view), s.tree.InTreeOrder());

        // Selecting a node below a collapsed one shows it.
        s.view.CollapseNode(a);
        s.view.SelectNode(c);
        QVERIFY(s.view.IsNodeExpanded(a) && s.view.IsNodeExpanded(b));
        QCOMPARE(s.view.SelectedNode(), c);

        // The column fits the widest row shown, so every text can be scrolled to.
        QCoreApplication::processEvents();
        const int deepest = s.view.columnWidth(0);
        QVERIFY(deepest > 3 * s.view.indentation());  // c, two levels down
        // Hides c and the level it stood on, so the column has to shrink as well as grow.
        s.view.CollapseNode(b);
        QCoreApplication::processEvents();
        QVERIFY(s.view.columnWidth(0) < deepest);
        const std::string longName(200, 'x');
        // Node 5 is f at the top level, so the column needs one step of indentation plus the text.
        // No row is added or removed; the changed text alone must widen it.
        s.editor.SetText(5, longName);
        QCoreApplication::processEvents();
        QVERIFY(s.view.columnWidth(0) >
                s.view.indentation() +
                    s.view.fontMetrics().horizontalAdvance(QString::fromStdString(longName)));
    }

    void endSelectsTheLastNodeOfADeepChain() {
        ShownTree s(Chain(3000));
        s.view.FocusTree();
        // Waits until the window is really on screen, so that keys and scroll positions meet a
        // laid-out view.
        QVERIFY(QTest::qWaitForWindowExposed(&s.view));
        QTest::keyClick(&s.view, Qt::Key_End);
        QCOMPARE(s.view.SelectedNode(), s.tree.Last());
        // The last node's text is scrolled into view, 3000 levels to the right.
        const QRect text = s.view.visualRect(s.view.currentIndex());
        // Only the left edge of the row's rectangle has to lie inside the viewport.
        QVERIFY(text.left() >= 0 && text.left() < s.view.viewport()->width());
        QTest::keyClick(&s.view, Qt::Key_Home);
        QCOMPARE(s.view.SelectedNode(), s.tree.First());
        QTest::keyClick(&s.view, Qt::Key_Down);
        QCOMPARE(s.view.SelectedNode(), NodeId(1));

        // Changes deep down the chain.
        QVERIFY(s.editor.MoveToParent(2999));
        // Node 2999 was the child of 2998 and is now its sibling, one level up from 2999.
        QCOMPARE(s.tree.Level(2999), 2998);
        s.editor.Delete(1500);
        // The deleted subtree holds ids 1500 to 2999, the node just moved included, so 3000 - 1500
        // remain.
        QCOMPARE(s.tree.Count(), std::size_t(1500));
        QCOMPARE(VisibleRows(s.view), s.tree.InTreeOrder());
        QTest::keyClick(&s.view, Qt::Key_End);
        QCOMPARE(s.view.SelectedNode(), s.tree.Last());
        // Collapses and expands 1500 nested levels in one call each, after which the whole chain
        // must be laid out again.
        s.view.CollapseNode(0);
        s.view.ExpandNode(0, true);
        QCOMPARE(VisibleRows(s.view), s.tree.InTreeOrder());
    }
};

// Supplies main, with the application object the views need, and runs the private slots as tests.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(PageTreeModelTest)
#include "page_tree_model_test.moc"
