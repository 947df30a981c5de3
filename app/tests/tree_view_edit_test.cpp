// The page tree's in-place rename and its drag and drop: the view reports what the user did
// (RenameCommitted, RenameCancelled, NodeDropped) and changes nothing itself; the insert-mark
// rule decides where a dropped node goes.

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>
#include <string>

#include "insert_mark.h"
#include "project_tree_view.h"
#include "tree_editor.h"

using namespace velko;

// Drives the insert-mark rule and a shown ProjectTreeView, and reads the outcome from return
// values, painted images and signal spies. The rule is tested alone first, with made-up rows and
// pixel positions, then again through real rows. For those, ShownTree builds the window, PointIn
// turns a node and a spot into a viewport point, and SendDragMove and SendDrop deliver synthetic
// events there. A rename runs from StartRename through keys sent to the editor to a committed or
// cancelled signal. The metatypes let these types travel through test table columns and signal
// arguments.
Q_DECLARE_METATYPE(velko::MoveRelation)
Q_DECLARE_METATYPE(velko::InsertMarkRow)
Q_DECLARE_METATYPE(velko::InsertMark)

namespace {

//   a (0)
//       a1 (1)
//       a2 (2)
//   b (3)
//   c (4)
//       c1 (5)
constexpr const char* kFixture = "a\n\ta1\n\ta2\nb\nc\n\tc1\n";
// Ids are the zero-based line positions in kFixture, whatever the depth. A line inserted there
// shifts each later id, so these constants have to change with it.
constexpr NodeId A = 0, A1 = 1, A2 = 2, B = 3, C = 4, C1 = 5;

// A shown view over its own tree, with a line edit beside it to take the focus away.
struct ShownTree {
    // The tree is parsed and handed to the view before the window is shown, so rows have their
    // geometry when a test asks for it. The widgets start without a parent; adding them to the
    // layout makes the window their owner, so nothing here deletes them.
    explicit ShownTree(std::string_view text) {
        tree.Parse(text);
        auto* layout = new QVBoxLayout(&window);
        view = new ProjectTreeView;
        other = new QLineEdit;
        layout->addWidget(view);
        layout->addWidget(other);
        window.resize(300, 400);
        view->SetTree(&tree);
        window.show();
        window.activateWindow();
        view->setFocus();
    }
    // Declared before the window on purpose: members are destroyed in reverse order, so the window
    // and the view inside it are gone before the tree the view points to.
    PageTree tree;
    QWidget window;
    ProjectTreeView* view = nullptr;
    QLineEdit* other = nullptr;

    // The in-place editor lives inside the viewport, while `other` is a child of the window, so
    // this search cannot pick up the wrong line edit. It gives null when no editor is open. A
    // closed editor may linger until the event loop deletes it, which is why tests wait with
    // QTRY_VERIFY for it to vanish.
    QLineEdit* Editor() const { return view->viewport()->findChild<QLineEdit*>(); }
    // The rectangle is in viewport coordinates, the same ones the synthetic mouse and drag events
    // use, so no mapping is needed.
    QRect Row(NodeId node) const { return view->visualRect(view->Model().IndexOf(node)); }
};

// Where in a row the pointer is.
enum class Spot { UpperLeft, LowerLeft, LowerRight, BelowLast };

QPoint PointIn(const ShownTree& s, NodeId node, Spot spot) {
    const QRect row = s.Row(node);
    // A row's rectangle starts after its indentation, and the expand sign sits in the last
    // indentation step before it. With an indentation of 20 and a row starting at 40, this gives
    // 21, one pixel into that step.
    const int signLeft = row.left() - s.view->indentation() + 1;  // left of the expand sign
    switch (spot) {
        case Spot::UpperLeft:
            return {signLeft, row.top() + 2};
        case Spot::LowerLeft:
            return {signLeft, row.bottom() - 2};
        case Spot::LowerRight:
            return {row.left() + 6, row.bottom() - 2};
        case Spot::BelowLast:
            // Lands 30 pixels under the given row, so it is below all rows only when the node is
            // the last visible one, as C1 is.
            return {row.left() + 6, row.bottom() + 30};
    }
    // Reached only by a value outside the enumerators, which the cast from a table's int column
    // could produce.
    return {};
}

// Sends an enter and then a move at the same point, as a real drag would. Both are handled before
// this returns, so the mark can be checked at once. The view reports each of them as a DragOver,
// which dragInsideTheTree counts.
void SendDragMove(ProjectTreeView* view, const QMimeData* data, const QPoint& at) {
    QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &enter);
    QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
}

// Tells whether the view accepted the drop. The mime data stays with the caller. No enter or move
// is sent here, so a test that wants a mark first calls SendDragMove.
bool SendDrop(ProjectTreeView* view, const QMimeData* data, const QPoint& at) {
    QDropEvent drop(QPointF(at), Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, {});
    QCoreApplication::sendEvent(view->viewport(), &drop);
    return drop.isAccepted();
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with the suffix _data fills the table
// for its namesake. Tests build their own ShownTree, so no selection, editor or mark carries over.
class TreeViewEditTest : public QObject {
    Q_OBJECT

  private slots:
    void insertMarkRule_data() {
        QTest::addColumn<InsertMarkRow>("row");
        QTest::addColumn<bool>("below");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<InsertMark>("mark");
        // A row from y 40 to 59 whose expand sign ends at x 30; node 7 under parent 2.
        InsertMarkRow leaf;
        // The base row. The variants below copy it and change only the fields their case needs, so
        // a differing result comes from those fields.
        leaf.node = 7;
        leaf.parent = 2;
        leaf.previousSibling = 6;
        leaf.top = 40;
        leaf.height = 20;
        leaf.expandSignRight = 30;
        // Directly below an open node with children comes its first child, so the lower half means
        // "as child" even at x 5, left of the sign.
        InsertMarkRow open = leaf;
        open.expanded = true;
        open.hasChildren = true;
        InsertMarkRow closed = leaf;
        closed.hasChildren = true;
        // Expanded but childless: both flags are needed for the rule above, so this row behaves
        // like the leaf.
        InsertMarkRow openEmpty = leaf;
        openEmpty.expanded = true;
        InsertMarkRow afterCollapsed = leaf;
        afterCollapsed.previousSiblingCollapsed = true;
        // With no previous sibling the upper edge belongs to the parent, here node 2. firstTop has
        // no parent either, so the only thing left to name is the node itself.
        InsertMarkRow firstChild = leaf;
        firstChild.previousSibling = kNoNode;
        InsertMarkRow firstTop = firstChild;
        firstTop.parent = kNoNode;
        using R = MoveRelation;

        QTest::newRow("upper half: before")
            << leaf << false << 10 << 41 << InsertMark{7, R::Before};
        // The last y of the upper half: 49 - 40 = 9, still under half the height of 20. The x of
        // 80 shows that the side of the sign does not matter up here.
        QTest::newRow("upper half right of the sign: before")
            << leaf << false << 80 << 49 << InsertMark{7, R::Before};
        QTest::newRow("upper half after a collapsed sibling: behind it")
            << afterCollapsed << false << 10 << 41 << InsertMark{6, R::Behind};
        QTest::newRow("upper half of a first child: as child of the parent")
            << firstChild << false << 10 << 41 << InsertMark{2, R::AsChild};
        QTest::newRow("upper half of the first top-level node: before")
            << firstTop << false << 10 << 41 << InsertMark{7, R::Before};
        // 50 - 40 = 10 is exactly half the height and already counts as lower.
        QTest::newRow("middle counts as lower half")
            << leaf << false << 10 << 50 << InsertMark{7, R::Behind};
        // An x equal to expandSignRight, 30, still counts as left; the next case uses 31, the
        // first x on the right. The y of 59 is the row's last pixel.
        QTest::newRow("lower half left of the sign: behind")
            << leaf << false << 30 << 59 << InsertMark{7, R::Behind};
        QTest::newRow("lower half right of the sign: as child")
            << leaf << false << 31 << 59 << InsertMark{7, R::AsChild};
        QTest::newRow("lower half of an expanded node with children: as child")
            << open << false << 5 << 59 << InsertMark{7, R::AsChild};
        QTest::newRow("lower half of a collapsed node with children: behind")
            << closed << false << 5 << 59 << InsertMark{7, R::Behind};
        QTest::newRow("lower half of an expanded node without children: behind")
            << openEmpty << false << 5 << 59 << InsertMark{7, R::Behind};
        // Uses the row after a collapsed sibling because its upper half would give node 6. Getting
        // 7 shows that `below` selects the lower-half rule.
        QTest::newRow("below the last row, left: behind")
            << afterCollapsed << true << 30 << 300 << InsertMark{7, R::Behind};
        QTest::newRow("below the last row, right: as child")
            << firstChild << true << 31 << 300 << InsertMark{7, R::AsChild};
        QTest::newRow("no row: nowhere") << InsertMarkRow{} << true << 31 << 300 << InsertMark{};
    }

    void insertMarkRule() {
        QFETCH(InsertMarkRow, row);
        QFETCH(bool, below);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(InsertMark, mark);
        const InsertMark got = InsertMarkAt(row, below, x, y);
        QCOMPARE(got.target, mark.target);
        // Compared as int, so a mismatch is printed as two numbers.
        QCOMPARE(int(got.relation), int(mark.relation));
    }

    // Enter reports the new text as UTF-8 after the editor closed; the tree keeps its text
    // until the logic changes it, and the typed keys reach no one else.
    void renameEnterCommits() {
        ShownTree s(kFixture);
        QSignalSpy committed(s.view, &ProjectTreeView::RenameCommitted);
        QSignalSpy cancelled(s.view, &ProjectTreeView::RenameCancelled);
        QSignalSpy typed(s.view, &ProjectTreeView::KeyTyped);
        s.view->StartRename(A2);
        QLineEdit* editor = s.Editor();
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("a2"));
        QCOMPARE(s.view->RenamedNode(), A2);
        // Selecting everything makes the first key replace "a2" instead of adding to it.
        editor->selectAll();
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_Udiaeresis, QStringLiteral("ü"), {});
        QTest::keyClicks(editor, QStringLiteral("ber.source"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The commit may arrive only once the event loop runs, so this waits for it instead of
        // checking at once.
        QTRY_COMPARE(committed.count(), 1);
        QCOMPARE(committed[0][0].toInt(), A2);
        // The literal is split because a hex escape takes every hex digit that follows: unsplit,
        // the "be" of "ber" would become part of \xbc. The bytes c3 bc are ü in UTF-8.
        QCOMPARE(committed[0][1].toByteArray(), QByteArray("\xc3\xbc"
                                                           "ber.source"));
        QVERIFY(cancelled.isEmpty());
        QVERIFY(typed.isEmpty());
        QCOMPARE(s.tree.Text(A2), std::string("a2"));
        QCOMPARE(s.view->RenamedNode(), kNoNode);
        QTRY_VERIFY(!s.Editor());
    }

    void renameEscCancels() {
        ShownTree s(kFixture);
        QSignalSpy committed(s.view, &ProjectTreeView::RenameCommitted);
        QSignalSpy cancelled(s.view, &ProjectTreeView::RenameCancelled);
        s.view->StartRename(C);
        QVERIFY(s.Editor());
        QTest::keyClicks(s.Editor(), QStringLiteral("xyz"));
        QTest::keyClick(s.Editor(), Qt::Key_Escape);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(cancelled[0][0].toInt(), C);
        // Gives a commit that might still be queued time to arrive; without the wait, the empty
        // check below would prove little.
        QTest::qWait(20);
        QVERIFY(committed.isEmpty());
        QCOMPARE(s.tree.Text(C), std::string("c"));
        QTRY_VERIFY(!s.Editor());
    }

    void renameCommitsOnFocusLoss() {
        ShownTree s(kFixture);
        // Focus changes reach widgets only in an active window. Without this wait the editor might
        // never hold the focus, and so never lose it.
        QVERIFY(QTest::qWaitForWindowActive(&s.window));
        QSignalSpy committed(s.view, &ProjectTreeView::RenameCommitted);
        s.view->StartRename(B);
        QVERIFY(s.Editor());
        s.Editor()->setText(QStringLiteral("b2"));
        s.other->setFocus();
        QTRY_COMPARE(committed.count(), 1);
        QCOMPARE(committed[0][0].toInt(), B);
        QCOMPARE(committed[0][1].toByteArray(), QByteArray("b2"));
    }

    // A text that is not valid UTF-8 shows with a replacement character; committed unchanged,
    // its own bytes come back, not the replacement's.
    void renameKeepsBytesOfAnUnchangedText() {
        // The byte ff never occurs in valid UTF-8, so the editor cannot show it as it is. The
        // single line makes this node 0.
        ShownTree s("x\xff.source\n");
        QSignalSpy committed(s.view, &ProjectTreeView::RenameCommitted);
        s.view->StartRename(0);
        QVERIFY(s.Editor());
        QTest::keyClick(s.Editor(), Qt::Key_Return);
        QTRY_COMPARE(committed.count(), 1);
        QCOMPARE(committed[0][1].toByteArray(), QByteArray("x\xff.source"));
    }

    // An edit of such a text keeps the bytes the user did not touch.
    void renameKeepsBytesThatAreNotUtf8ThroughAnEdit() {
        // The byte e9 opens a three-byte UTF-8 sequence, but a dot follows, so it is invalid here.
        ShownTree s("caf\xe9.source\n");
        QSignalSpy committed(s.view, &ProjectTreeView::RenameCommitted);
        s.view->StartRename(0);
        QVERIFY(s.Editor());
        QTest::keyClick(s.Editor(), Qt::Key_End);
        // Seven steps left from the end pass over ".source" and put the cursor right behind the
        // replacement character, so "-2" goes in between.
        for (int i = 0; i < 7; ++i) QTest::keyClick(s.Editor(), Qt::Key_Left);
        QTest::keyClicks(s.Editor(), QStringLiteral("-2"));
        QTest::keyClick(s.Editor(), Qt::Key_Return);
        QTRY_COMPARE(committed.count(), 1);
        QCOMPARE(committed[0][1].toByteArray(), QByteArray("caf\xe9-2.source"));
    }

    // Only StartRename edits: a double click, typing or F2 in the tree open no editor.
    void noOtherWayStartsEditing() {
        ShownTree s(kFixture);
        s.view->SelectNode(B);
        // B has no children, so the double click has nothing to expand or collapse and can only
        // test editing.
        const QPoint at = s.Row(B).center();
        QTest::mouseDClick(s.view->viewport(), Qt::LeftButton, {}, at);
        QTest::keyClick(s.view, Qt::Key_F2);
        QTest::keyClick(s.view, Qt::Key_K);
        QVERIFY(!s.Editor());
    }

    // The mark follows the pointer and a drop reports the dragged node with the mark's target
    // and relation; the tree itself is left as it was.
    void dragInsideTheTree_data() {
        // Spots and relations travel as ints and are cast back in the test.
        QTest::addColumn<int>("dragged");
        QTest::addColumn<int>("over");
        QTest::addColumn<int>("spot");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("relation");
        using R = MoveRelation;
        QTest::newRow("before a node after an expanded one")
            << C1 << B << int(Spot::UpperLeft) << B << int(R::Before);
        QTest::newRow("before a first child: as child of its parent")
            << C1 << A1 << int(Spot::UpperLeft) << A << int(R::AsChild);
        // B has no children, yet counts as collapsed here. The mark therefore names B with Behind,
        // not C with Before, though both mean the same gap.
        QTest::newRow("before a node after a collapsed one: behind that")
            << C1 << C << int(Spot::UpperLeft) << B << int(R::Behind);
        QTest::newRow("lower half left of the sign: behind")
            << C1 << A2 << int(Spot::LowerLeft) << A2 << int(R::Behind);
        QTest::newRow("lower half right of the sign: as child")
            << B << A2 << int(Spot::LowerRight) << A2 << int(R::AsChild);
        // Expects A to be expanded from the start, since no step of the test opens it.
        QTest::newRow("lower half of an expanded node: as child")
            << B << A << int(Spot::LowerLeft) << A << int(R::AsChild);
        QTest::newRow("below the last row, right: as child of the last")
            << B << C1 << int(Spot::BelowLast) << C1 << int(R::AsChild);
    }

    void dragInsideTheTree() {
        QFETCH(int, dragged);
        QFETCH(int, over);
        QFETCH(int, spot);
        QFETCH(int, target);
        QFETCH(int, relation);
        ShownTree s(kFixture);
        QSignalSpy dropped(s.view, &ProjectTreeView::NodeDropped);
        QSignalSpy moves(s.view, &ProjectTreeView::DragOver);
        // DragData hands over a new object, which this pointer must delete after the drop.
        const std::unique_ptr<QMimeData> data(s.view->DragData(dragged));
        const QPoint at = PointIn(s, over, Spot(spot));
        SendDragMove(s.view, data.get(), at);
        // One report for the enter, flagged true, and one for the move, flagged false.
        QCOMPARE(moves.count(), 2);
        QCOMPARE(moves[0][0].toBool(), true);
        QCOMPARE(moves[1][0].toBool(), false);
        const InsertMark mark{target, MoveRelation(relation)};
        QCOMPARE(s.view->ShownInsertMark().target, mark.target);
        QCOMPARE(int(s.view->ShownInsertMark().relation), relation);
        // The drop goes to the point of the last move, so the signal must agree with the mark just
        // shown. Afterwards the mark has to be gone.
        QVERIFY(SendDrop(s.view, data.get(), at));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped[0][0].toInt(), dragged);
        QCOMPARE(dropped[0][1].toInt(), target);
        QCOMPARE(int(dropped[0][2].value<MoveRelation>()), relation);
        QCOMPARE(s.view->ShownInsertMark().target, kNoNode);
        QCOMPARE(s.tree.Write("\n"), std::string(kFixture));
    }

    // A node is dragged at once: pressing on a row and moving the mouse starts the drag (the
    // offscreen platform ends it at once, dropped nowhere).
    void mouseStartsADragOfTheNode() {
        ShownTree s(kFixture);
        QSignalSpy ended(s.view, &ProjectTreeView::DragEnded);
        const QPoint from = s.Row(B).center();
        QTest::mousePress(s.view->viewport(), Qt::LeftButton, {}, from);
        QPoint at = from;
        // Moves 8 pixels at a time, up to 32, to get past the distance at which a drag starts.
        // Stopping once DragEnded arrives keeps a further move from starting a second drag.
        for (int step = 0; step < 4 && ended.isEmpty(); ++step) {
            at += QPoint(0, 8);
            // Built by hand so that the event says the left button is held although no button
            // changed.
            QMouseEvent move(QEvent::MouseMove, at, s.view->viewport()->mapToGlobal(at),
                             Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(s.view->viewport(), &move);
        }
        QCOMPARE(ended.count(), 1);
        QCOMPARE(ended[0][0].toString(), QString());
        QCOMPARE(s.view->SelectedNode(), B);
        QTest::mouseRelease(s.view->viewport(), Qt::LeftButton, {}, at);
    }

    void dropOnItsOwnRowReportsNothing() {
        ShownTree s(kFixture);
        QSignalSpy dropped(s.view, &ProjectTreeView::NodeDropped);
        const std::unique_ptr<QMimeData> data(s.view->DragData(A2));
        // At this spot the rule would make A2 a child of itself, so there is no move to report.
        SendDragMove(s.view, data.get(), PointIn(s, A2, Spot::LowerRight));
        SendDrop(s.view, data.get(), PointIn(s, A2, Spot::LowerRight));
        QVERIFY(dropped.isEmpty());
    }

    // Drags from elsewhere (plain text, another tree view) are refused and show no mark; a
    // drag carries the node text for drops outside the tree.
    void foreignDragsAreRefused() {
        ShownTree s(kFixture);
        // Built from the same text, so the two drags differ only in the view they come from.
        ShownTree elsewhere(kFixture);
        QSignalSpy dropped(s.view, &ProjectTreeView::NodeDropped);
        QMimeData text;
        text.setText(QStringLiteral("b"));
        const std::unique_ptr<QMimeData> other(elsewhere.view->DragData(B));
        QCOMPARE(other->data(QStringLiteral("text/plain")), QByteArray("b"));
        for (const QMimeData* data :
             {static_cast<const QMimeData*>(&text), static_cast<const QMimeData*>(other.get())}) {
            // For a drag from this tree the same point gives a mark on A2, so the refusal is due
            // to the data and not the place.
            const QPoint at = PointIn(s, A2, Spot::LowerRight);
            QDragMoveEvent move(at, Qt::MoveAction, data, Qt::LeftButton, {});
            QCoreApplication::sendEvent(s.view->viewport(), &move);
            QVERIFY(!move.isAccepted());
            QCOMPARE(s.view->ShownInsertMark().target, kNoNode);
            QVERIFY(!SendDrop(s.view, data, at));
        }
        QVERIFY(dropped.isEmpty());
    }

    // The mark is painted: a line between rows, the row framed for "as child". Set
    // VELKO_TREE_DRAG_SHOT to a .png file name to keep pictures of both.
    void markIsPainted() {
        ShownTree s(kFixture);
        const QImage plain = s.view->grab().toImage();
        const std::unique_ptr<QMimeData> data(s.view->DragData(B));
        // The upper half of C falls under the previous-sibling rule, so the line belongs behind B,
        // hence the name of the image.
        SendDragMove(s.view, data.get(), PointIn(s, C, Spot::UpperLeft));
        const QImage behind = s.view->grab().toImage();
        SendDragMove(s.view, data.get(), PointIn(s, A2, Spot::LowerRight));
        const QImage asChild = s.view->grab().toImage();
        QVERIFY(behind != plain);
        QVERIFY(asChild != plain && asChild != behind);
        if (const QByteArray file = qgetenv("VELKO_TREE_DRAG_SHOT"); !file.isEmpty()) {
            // name.png gets the frame, name-line.png the line.
            const QString name = QString::fromLocal8Bit(file);
            asChild.save(name);
            // Only the ending differs, so the name has to contain .png for the two pictures to go
            // to separate files.
            behind.save(QString(name).replace(QStringLiteral(".png"), QStringLiteral("-line.png")));
        }
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(s.view->viewport(), &leave);
        QCOMPARE(s.view->ShownInsertMark().target, kNoNode);
        // The picture must match the first one pixel for pixel, so leaving takes the painted mark
        // away and not just the stored one.
        QCOMPARE(s.view->grab().toImage(), plain);
    }
};

// Creates the QApplication that widgets need. The moc include follows because the Q_OBJECT class
// is defined in this source file.
QTEST_MAIN(TreeViewEditTest)
#include "tree_view_edit_test.moc"
