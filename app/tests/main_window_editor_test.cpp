// The editor commands through the real window (offscreen): the Find and Replace dialogs reach
// the search with their options, matches are highlighted, the search box and the replace list
// answer their keys, a page dragged from the tree drops into the editor, and long work holds
// input back until Esc.

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QtTest>

#include "editor_commands.h"
#include "fake_view.h"
#include "log_pane.h"
#include "main_window.h"
#include "project_tree_view.h"
#include "qtest_strings.h"
#include "sandbox.h"
#include "search_dialogs.h"
#include "source_editor.h"

using namespace velko;
using namespace velko::testing;

namespace {

// The window started in a project with two pages, the first one open.
struct Window {
    Sandbox box;
    FakeInteraction ask;
    std::string project = [this] {
        const std::string dir = box.Project("site", "index.html\npage2.source\n");
        Sandbox::Write(dir + "/index.html", "Foo foo food foo\n");
        Sandbox::Write(dir + "/page2.source", "two\n");
        Sandbox::Write(box.ConfigDir() + "velko.config", "proj_dir=" + dir + "\n");
        return dir;
    }();
    TfrmMain frm{&ask, box.Env(box.Path("start"))};
    Window() {
        frm.FormCreate();
        frm.cbLogEnable()->setChecked(true);
        frm.resize(1029, 638);
        frm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frm));
    }
    SourceEditor& Editor() { return *frm.seEditor(); }
    std::string LastLog() {
        const std::string text = frm.meLog()->Text().toStdString();
        const std::size_t end = text.find_last_not_of('\n');
        const std::size_t start = text.rfind('\n', end);
        return text.substr(start == std::string::npos ? 0 : start + 1, end - start);
    }
    bool Highlighted(int position) {
        return (Editor().SendScintilla(QsciScintillaBase::SCI_INDICATORALLONFOR, position) >>
                SourceEditor::kHighlightIndicator) &
               1;
    }
};

}  // namespace

class MainWindowEditorTest : public QObject {
    Q_OBJECT

  private slots:
    // A page's bytes go through the real editor and back to disk: opened and saved without an
    // edit it stays as it was; edited, every line comes back, the empty last ones included.
    void savingKeepsEveryLineOfThePage() {
        Window w;
        const std::string page = w.project + "/page2.source";
        const std::string bytes = "two\n\nthree  \n\n\n";
        Sandbox::Write(page, bytes);
        const PageTree& tree = w.frm.workbench().Tree();
        w.frm.tvProject()->SelectNode(tree.Next(tree.First()));
        QCoreApplication::processEvents();
        QTest::keyClick(w.frm.tvProject(), Qt::Key_Space);
        QCOMPARE(w.frm.workbench().CurrentFile(), std::string("page2.source"));
        QTest::keyClick(&w.Editor(), Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(Sandbox::Read(page), bytes);
        for (int round = 0; round < 2; ++round) {
            w.Editor().setFocus();
            QTest::keyClick(&w.Editor(), Qt::Key_X);
            QTest::keyClick(&w.Editor(), Qt::Key_S, Qt::ControlModifier);
            QCOMPARE(w.LastLog(), std::string("E: page2.source saved"));
        }
        QCOMPARE(Sandbox::Read(page), "xx" + bytes);
    }

    void findDialogSearchesWithItsOptionsAndHighlights() {
        Window w;
        QCOMPARE(w.frm.workbench().CurrentFile(), std::string("index.html"));
        w.frm.FindAction("miEditFind")->trigger();
        TdlgFind* find = w.frm.dlgFind();
        QVERIFY(find->isVisible());
        QCOMPARE(find->windowTitle(), QStringLiteral("Search"));
        find->edFindText()->setText(QStringLiteral("foo"));
        find->cbMatchCase()->setChecked(true);
        find->cbWholeWords()->setChecked(true);
        QTest::mouseClick(find->bnFind(), Qt::LeftButton);
        QCOMPARE(w.Editor().SelectionStart(), 4);
        QCOMPARE(w.LastLog(), std::string("E: … found and highlighted"));
        // Every whole-word "foo" is marked, "Foo" and "food" are not.
        QVERIFY(w.Highlighted(4) && w.Highlighted(13));
        QVERIFY(!w.Highlighted(0) && !w.Highlighted(8));
        // Find next (Ctrl+L) goes on behind the match, then finds nothing more.
        w.frm.FindAction("miEditFindNext")->trigger();
        QCOMPARE(w.Editor().SelectionStart(), 13);
        w.frm.FindAction("miEditFindNext")->trigger();
        QCOMPARE(w.LastLog(), std::string("E: … not found"));
        // Upwards from there.
        find->rbUp()->setChecked(true);
        QTest::mouseClick(find->bnFind(), Qt::LeftButton);
        QCOMPARE(w.Editor().SelectionStart(), 4);
        // The options are kept when the dialog is shown again.
        find->close();
        w.frm.FindAction("miEditFind")->trigger();
        QVERIFY(find->cbMatchCase()->isChecked() && find->rbUp()->isChecked());
    }

    void replaceDialogReplacesAllAndTheListRunsFromItsKey() {
        Window w;
        w.frm.FindAction("miEditReplace")->trigger();
        TdlgReplace* replace = w.frm.dlgReplace();
        QVERIFY(replace->isVisible());
        replace->edFindText()->setText(QStringLiteral("foo"));
        replace->edReplaceText()->setText(QStringLiteral("bär"));
        replace->cbEntireScope()->setChecked(true);
        QTest::mouseClick(replace->bnReplaceAll(), Qt::LeftButton);
        QCOMPARE(w.Editor().Text(), std::string("bär bär bärd bär"));
        QCOMPARE(w.LastLog(), std::string("E: … replaced and highlighted"));
        QVERIFY(w.Editor().Modified());

        // The replace list runs on Ctrl+Enter and leaves its last entry in the open dialog.
        w.frm.sbEditorMore()->click();
        w.frm.meEditorReplace()->setPlainText(QStringLiteral("bär=x\nd\\:=y"));
        w.frm.meEditorReplace()->setFocus();
        QTest::keyClick(w.frm.meEditorReplace(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(w.Editor().Text(), std::string("x x xd x"));
        QCOMPARE(replace->edFindText()->text(), QStringLiteral("d="));
        QCOMPARE(replace->edReplaceText()->text(), QStringLiteral("y"));
        w.Editor().undo();
        QCOMPARE(w.Editor().Text(), std::string("bär bär bärd bär"));

        // Enter in the search box searches.
        w.frm.leEditorSearch()->setText(QStringLiteral("bärd"));
        w.Editor().SetSelection(0, 0);
        QTest::keyClick(w.frm.leEditorSearch(), Qt::Key_Return);
        QCOMPARE(w.Editor().SelectedText(), std::string("bärd"));
        w.frm.FindAction("miEditFind")->trigger();
        QCOMPARE(w.frm.dlgFind()->edFindText()->text(), QStringLiteral("bärd"));
    }

    void treeNodeDropsIntoTheEditorOthersAreRefused() {
        Window w;
        w.Editor().SetText("abcd");
        QWidget* viewport = w.Editor().viewport();
        const QPoint point = w.Editor().viewport()->rect().bottomRight() - QPoint(2, 2);
        auto send = [&](QMimeData* data) {
            QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                                  Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            if (!enter.isAccepted()) return false;
            QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                            Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
            return drop.isAccepted();
        };
        QMimeData foreign;
        foreign.setText(QStringLiteral("foreign"));
        QVERIFY(!send(&foreign));
        QCOMPARE(w.Editor().Text(), std::string("abcd"));

        QMimeData node;
        node.setData(QString::fromLatin1(ProjectTreeView::kNodeMimeType), "2");
        node.setData(QStringLiteral("text/plain"), "page2.source");
        QVERIFY(send(&node));
        // Far below the last line: the text goes in at the nearest position, the end.
        QCOMPARE(w.Editor().Text(), std::string("abcdpage2.source"));
        QCOMPARE(w.LastLog(), std::string("E: page2.source dropped"));
    }

    // The search box over all pages in the window: the walk runs from the window's ticker,
    // opens page2.source, finds there, and the ticker stops with it: nothing searches on.
    void searchOverAllPagesInTheWindowEndsWithItsTicker() {
        Window w;
        Sandbox::Write(w.project + "/page2.source", "x needle needle\n");
        w.frm.sbEditorMore()->click();
        w.frm.cbEditorAllPages()->setChecked(true);
        w.frm.leEditorSearch()->setText(QStringLiteral("needle"));
        w.frm.FindButton("sbEditorFindDirect")->click();
        QTRY_VERIFY(!w.frm.workbench().Editor().Walking());
        QCOMPARE(w.frm.workbench().CurrentFile(), std::string("page2.source"));
        QCOMPARE(w.Editor().SelectionStart(), 2);
        QTest::qWait(150);  // ticks that would still come
        QCOMPARE(w.Editor().SelectionStart(), 2);
        const QString log = w.frm.meLog()->Text();
        QCOMPARE(log.count(QStringLiteral("E: … found and highlighted")), 1);
        QCOMPARE(log.count(QStringLiteral("E: searching on all pages …")), 1);
        QVERIFY(w.frm.FindAction("miProjGen")->isEnabled());
        QVERIFY(!w.frm.pbEditor()->isTextVisible());
    }

    void longWorkHoldsInputBackUntilEsc() {
        Window w;
        w.Editor().SetText("abc");
        w.Editor().setFocus();
        w.frm.BeginLongWork();
        QVERIFY(!w.frm.FindAction("miEditSave")->isEnabled());
        QApplication::postEvent(&w.Editor(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x"));
        QApplication::postEvent(&w.Editor(),
                                new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QTRY_VERIFY(w.frm.LongWorkCancelled());
        w.frm.EndLongWork();
        QCOMPARE(w.Editor().Text(), std::string("abc"));
        QVERIFY(w.frm.FindAction("miEditSave")->isEnabled());
    }
};

QTEST_MAIN(MainWindowEditorTest)
#include "main_window_editor_test.moc"
