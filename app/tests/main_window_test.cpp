// The main window itself: its components, menus and tool buttons, the editor's behaviour and
// the window's small handlers. The workbench logic behind it has its own tests.

#include "main_window.h"

#include <QCheckBox>
#include <QClipboard>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QtTest>
#include <set>

#include "fake_view.h"
#include "key_bindings.h"
#include "log_pane.h"
#include "project_tree_view.h"
#include "sandbox.h"
#include "source_editor.h"

using namespace velko;
using namespace velko::testing;

namespace {

// A window started in an empty directory of its own sandbox (FormCreate not run).
struct Window {
    // The order matters: frm is built from ask and box, so both must be declared before it, and
    // they outlive it because members are destroyed in reverse order.
    Sandbox box;
    FakeInteraction ask;
    TfrmMain frm{&ask, box.Env(box.Path("start"))};
};

std::string PanelText(const TfrmMain& frm, int panel) {
    return frm.StatusPanel(panel)->text().toStdString();
}

std::string LogText(const TfrmMain& frm) {
    return frm.meLog()->Text().toStdString();
}

// What one menu entry should look like. The name is the key for FindAction, the caption contains
// its "&" mnemonic, an empty shortcut means no key, and enabled is the state before FormCreate has
// run.
struct EntryCase {
    const char* name;
    const char* caption;
    const char* shortcut;  // portable text
    bool enabled;
};

}  // namespace

// Qt Test runs each private slot as a test of its own. The ones that need a window build their
// own, so nothing set in one window reaches the next test.
class MainWindowTest : public QObject {
    Q_OBJECT

  private slots:
    // The first geometry fits the screen's available area with room for a frame: on a
    // 1366x768 screen the window moves up and left and keeps its size; a smaller screen shrinks
    // it; a window that fits stays; an area smaller than the frame changes nothing.
    void firstGeometryIsFittedIntoTheScreen() {
        // Left, top, right, bottom: the top is wider to leave room for a title bar.
        const QMargins frame(8, 40, 8, 8);
        const QRect wanted(346, 143, 1029, 638);
        // For 1366x768 the space inside the frame runs from 8 to 1358 across and from 40 to 760
        // down. The wanted right edge, 346 + 1029 = 1375, is too far, so x becomes 1358 - 1029 =
        // 329; the bottom, 143 + 638 = 781, likewise gives y = 760 - 638 = 122. The 1024x600 area
        // leaves only 1008x552, which becomes the size. Areas that start at 1920 or -1366 stand
        // for a second screen beside the first, where the same sums hold with an offset.
        const struct {
            QRect area, fitted;
        } cases[] = {
            {QRect(0, 0, 1366, 768), QRect(329, 122, 1029, 638)},
            {QRect(0, 0, 1920, 1080), wanted},
            {QRect(0, 0, 1024, 600), QRect(8, 40, 1008, 552)},
            {QRect(1920, 30, 1366, 738), QRect(1928, 122, 1029, 638)},
            {QRect(-1366, 0, 1366, 768), QRect(-1037, 122, 1029, 638)},
            {QRect(0, 0, 10, 40), wanted},
        };
        for (const auto& c : cases) QCOMPARE(FittedIntoArea(wanted, c.area, frame), c.fitted);

        Window w;
        w.frm.FitIntoScreen();
        // The screen differs from machine to machine, so only containment can be checked here, not
        // exact numbers.
        const QRect area = w.frm.screen()->availableGeometry();
        QVERIFY(area.marginsRemoved(frame).contains(w.frm.geometry()));
    }

    void componentsCarryTheirNames() {
        Window w;
        for (const char* name :
             {"pnlProject", "pnlProjectIcons", "tvProject", "splProjectEditor", "pnlEditor",
              "pnlEditorIcons", "gbEditorSearch", "gbEditorReplaceList", "leEditorSearch",
              "cbEditorAllPages", "meEditorReplace", "seEditor", "pbEditor", "splEditorLog",
              "pnlLog", "cbLogEnable", "meLog", "sbVelko", "mmVelko"}) {
            // The name is passed as the failure message because the line number alone would not
            // tell which turn of the loop failed.
            QVERIFY2(w.frm.findChild<QWidget*>(QString::fromLatin1(name)) != nullptr, name);
        }
        // FakeView starts with the same caption, panel texts and progress value. Whoever changes
        // one of them here should change it there too, or logic tests start from another state
        // than the window.
        QCOMPARE(w.frm.windowTitle(), QStringLiteral("Velko"));
        QCOMPARE(PanelText(w.frm, 0), std::string("- no file -"));
        QCOMPARE(PanelText(w.frm, 1), std::string("ok"));
        QCOMPARE(w.frm.pbEditor()->value(), 0);
        QVERIFY(!w.frm.pbEditor()->isTextVisible());
    }

    void toolButtonsHaveIconsAndToolTips() {
        Window w;
        const std::vector<std::pair<const char*, const char*>> buttons{
            {"sbProjectOpen", "change project"},
            {"sbProjectGenerate", "generate"},
            {"sbProjectShow", "show HTML"},
            {"sbProjectRenameEntry", "rename"},
            {"sbProjectInsertEntry", "insert"},
            {"sbProjectDeleteEntry", "delete"},
            {"sbProjectEntryUp", "up"},
            {"sbProjectEntryDown", "down"},
            {"sbProjectEntryParent", "parent"},
            {"sbProjectEntryChild", "child"},
            {"sbEditorCut", "cut"},
            {"sbEditorCopy", "copy"},
            {"sbEditorPaste", "paste"},
            {"sbEditorFind", "search ..."},
            {"sbEditorReplace", "replace ..."},
            {"sbEditorColor", "insert Color ..."},
            {"sbEditorObject", "insert Object (Image,Table,…) ..."},
            {"sbEditorInternalLink", "internal link to page selected in project tree"},
        };
        for (const auto& [name, tip] : buttons) {
            QToolButton* button = w.frm.FindButton(QString::fromLatin1(name));
            QVERIFY2(button, name);
            // The tips are decoded as UTF-8 because one of them contains "…", whose three bytes
            // Latin-1 would read as three characters. The names are plain ASCII, so either
            // decoding does for them.
            QCOMPARE(button->toolTip(), QString::fromUtf8(tip));
            // Asking for a drawn pixmap proves that there is an image behind the icon; a button
            // with an empty icon would still be found by its name.
            QVERIFY2(!button->icon().pixmap(16, 16).isNull(), name);
        }
        // Ten is the number of sbProject rows in the table above, so a button added to this panel
        // without a row there fails here.
        QCOMPARE(w.frm.findChild<QFrame*>("pnlProjectIcons")->findChildren<QToolButton*>().size(),
                 10);
        QCOMPARE(w.frm.sbEditorMore()->toolTip(), QStringLiteral("show more options ..."));
        // Without a project only the tree's commands wait for one.
        QVERIFY(w.frm.FindButton("sbProjectOpen")->isEnabled());
        QVERIFY(w.frm.FindButton("sbProjectGenerate")->isEnabled());
        QVERIFY(!w.frm.FindButton("sbProjectRenameEntry")->isEnabled());
        for (const char* name :
             {"sbEditorCut", "sbEditorCopy", "sbEditorPaste", "sbEditorFind", "sbEditorReplace",
              "sbEditorColor", "sbEditorObject", "sbEditorInternalLink", "sbEditorFindDirect",
              "sbEditorReplaceList"}) {
            QVERIFY2(w.frm.FindButton(name)->isEnabled(), name);
        }
    }

    void menuEntriesHaveTheirCaptionsAndShortcuts() {
        Window w;
        const std::vector<EntryCase> entries{
            {"miProjChange", "&Change …", "Ctrl+O", true},
            {"miEditConfig", "&Edit config", "", true},
            {"miProjGen", "&Generate", "F5", true},
            {"miProjShow", "&Show", "F9", false},
            {"miProjTidyUp", "&Tidy up", "", false},
            {"miProjExit", "E&xit", "", true},
            {"miEditSave", "&Save", "Ctrl+S", true},
            {"miEditCut", "&Cut", "", true},
            {"miEditCopy", "C&opy", "", true},
            {"miEditPaste", "&Paste", "", true},
            {"miEditFind", "&Find …", "Ctrl+F", true},
            {"miEditFindNext", "Find &next", "Ctrl+L", true},
            {"miEditReplace", "&Replace …", "Ctrl+H", true},
            {"miEditInsColor", "&Color …", "Shift+Alt+C", true},
            {"MenuItem6", "&Object", "Shift+Alt+O", true},
            {"miEditInsRef", "&Reference", "Shift+Alt+R", true},
            {"miEditFocusPrj", "Focus &Project", "F3", true},
            {"miHelpReference", "&Reference (HML/CSS/…)", "Ctrl+F1", true},
            {"MenuItem1", "&Velko", "F1", true},
            {"MenuItem4", "&Markdown", "", true},
            {"miHelpEditorKeys", "&Editor …", "Shift+F1", true},
            {"miHelpAbout", "&About …", "Ctrl+Shift+F1", true},
            {"pmiProjectInsert", "Ins&ert", "E", false},
            {"pmiProjectExpandAll", "Expand &all", "3", false},
            {"pmiProjectCollapse", "Co&llapse", "1", false},
            {"pmiEditorInsertColor", "Insert co&lor", "", true},
            {"pmiEditorInsertTab", "Insert &tab", "Ctrl+Tab", true},
            {"pmiEditorHelpRef", "&Help reference", "", true},
            {"pmiLogClear", "&Clear", "", true},
        };
        for (const EntryCase& entry : entries) {
            QAction* action = w.frm.FindAction(QString::fromLatin1(entry.name));
            QVERIFY2(action, entry.name);
            QCOMPARE(action->text(), QString::fromUtf8(entry.caption));
            // The portable form keeps the comparison independent of the platform's and the
            // language's key names. An empty text yields an empty sequence, which equals the
            // shortcut of an action without a key.
            QCOMPARE(action->shortcut(),
                     QKeySequence(QString::fromLatin1(entry.shortcut), QKeySequence::PortableText));
            QVERIFY2(action->isEnabled() == entry.enabled, entry.name);
        }
        QAction* rename = w.frm.FindAction("pmiProjectRename");
        // Rename has two keys and shortcut() returns just the first, so it is checked apart from
        // the table. The order counts in this comparison: F2 has to come before R.
        QCOMPARE(rename->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_R)}));
        QStringList top;
        for (QAction* action : w.frm.menuBar()->actions()) top << action->text();
        QCOMPARE(top, (QStringList{"&Project", "&Editor", "&Command", "&Help"}));
        // The Command menu is there from the start but stays empty until SetCommandMenu fills it.
        QVERIFY(w.frm.miCommand()->actions().isEmpty());
    }

    void commandMenuIsReplacedAsAWhole() {
        Window w;
        // Two entries first, then one: if the second call only added to the menu, it would hold
        // three entries, and "&2 List" would keep its Shift+F3.
        w.frm.SetCommandMenu(
            {{"&1 Check", 1, "Shift+F2", "tidy -q *file*"}, {"&2 List", 2, "Shift+F3", "ls"}});
        w.frm.SetCommandMenu({{"&1 Check", 1, "Shift+F2", "tidy -q *file*"}});
        const QList<QAction*> actions = w.frm.miCommand()->actions();
        QCOMPARE(actions.size(), 1);
        QCOMPARE(actions[0]->text(), QStringLiteral("&1 Check"));
        QCOMPARE(actions[0]->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F2));
        // The command line itself serves as the tool tip.
        QCOMPARE(actions[0]->toolTip(), QStringLiteral("tidy -q *file*"));
    }

    void logPaneLooksAndSwitchesAsDesigned() {
        Window w;
        LogPane* log = w.frm.meLog();
        QCOMPARE(log->editTriggers(), QAbstractItemView::NoEditTriggers);
        // Without wrapping a long line has to be reached by scrolling sideways, which the checks
        // on the 400 characters below depend on.
        QVERIFY(!log->wordWrap());
        QCOMPARE(log->palette().color(QPalette::Base), QColor(255, 229, 229));
        QVERIFY(w.frm.cbLogEnable()->isChecked());

        w.frm.AppendPaneLine("first");
        w.frm.AppendPaneLine("second");
        // The text has a break after every line, the last included, in the same form as
        // FakeView::LogText.
        QCOMPARE(LogText(w.frm), std::string("first\nsecond\n"));
        // A message with a carriage return shows as two lines; an empty line stays a line.
        w.frm.AppendPaneLines({"hint\rescapes", ""});
        // Two strings passed in make three lines: the first is split at the return, the empty one
        // leaves a bare break at the end.
        QCOMPARE(LogText(w.frm), std::string("first\nsecond\nhint\nescapes\n\n"));
        // Emptied and refilled with two lines, so that the long line that follows is row 2, the
        // index asked for below.
        w.frm.ClearPane();
        w.frm.AppendPaneLines({"first", "second"});
        // A line longer than the pane is not cut: the pane scrolls sideways to it.
        w.frm.AppendPaneLines({std::string(400, 'w')});
        // The row's size hint decides how far the pane can scroll, so it must exceed the bare
        // width of the text; a hint as wide as the pane would cut the line.
        QVERIFY(log->model()->index(2, 0).data(Qt::SizeHintRole).toSize().width() >
                log->fontMetrics().horizontalAdvance(QString(400, QLatin1Char('w'))));
        // Selected lines are copied whole.
        log->selectAll();
        QTest::keySequence(log, QKeySequence::Copy);
        // Copied rows are joined by breaks with none after the last, unlike the text of the pane,
        // which ends with one.
        QCOMPARE(QApplication::clipboard()->text(),
                 QStringLiteral("first\nsecond\n") + QString(400, QLatin1Char('w')));
        // Lines logged one by one end with the newest line in view, from its start.
        w.frm.resize(1029, 638);
        // The window is shown because the scroll bars get their ranges from a real layout. The 300
        // lines then overflow the pane in height, and the 400 characters still in it overflow it
        // in width.
        w.frm.show();
        for (int i = 0; i < 300; ++i) w.frm.AppendPaneLine("line " + std::to_string(i));
        // Moved off the left edge first; otherwise the check for 0 below would hold even if
        // nothing scrolled back.
        log->horizontalScrollBar()->setValue(50);
        w.frm.AppendPaneLine("newest");
        // The layout may follow later from the event loop, hence the waiting. The range has to be
        // there before the position is compared: with a maximum of 0 the next check would pass
        // without any scrolling, as 0 equals 0.
        QTRY_VERIFY(log->verticalScrollBar()->maximum() > 0);
        QTRY_COMPARE(log->verticalScrollBar()->value(), log->verticalScrollBar()->maximum());
        QCOMPARE(log->horizontalScrollBar()->value(), 0);
        w.frm.ClearPane();
        w.frm.AppendPaneLines({"first", "second"});
        w.frm.cbLogEnable()->setChecked(false);  // the user unticks "enable &log"
        QVERIFY(!log->isEnabled());
        // The way back goes through the code instead of the box: enabling the pane must also tick
        // the box, or the two would disagree.
        w.frm.SetPaneEnabled(true);
        QVERIFY(log->isEnabled());
        QVERIFY(w.frm.cbLogEnable()->isChecked());

        w.frm.SetPanelText(1, "latest");
        w.frm.FindAction("pmiLogClear")->trigger();
        QCOMPARE(LogText(w.frm), std::string());
        QCOMPARE(PanelText(w.frm, 1), std::string("latest"));  // the status bar keeps its text
    }

    void editorStripFoldsAndUnfolds() {
        Window w;
        const auto boxesShown = [&w] {
            // Asks isHidden and not isVisible because this window is never shown: isVisible would
            // be false for every child, whereas isHidden tells whether the widget itself was
            // hidden.
            return !w.frm.findChild<QGroupBox*>("gbEditorSearch")->isHidden() &&
                   !w.frm.findChild<QGroupBox*>("gbEditorReplaceList")->isHidden();
        };
        // Not simply the opposite of boxesShown: with one box hidden and the other not, both
        // answers are false, so a half-folded strip fails either way.
        const auto boxesHidden = [&w] {
            return w.frm.findChild<QGroupBox*>("gbEditorSearch")->isHidden() &&
                   w.frm.findChild<QGroupBox*>("gbEditorReplaceList")->isHidden();
        };
        // Folds explicitly first, so that the two clicks below start from a known state: the first
        // unfolds from 31 to 111, the second goes back to 31.
        w.frm.FoldEditorTools();
        QCOMPARE(w.frm.pnlEditorIcons()->height(), 31);
        QCOMPARE(w.frm.sbEditorMore()->text(), QStringLiteral("⇲"));
        QVERIFY(boxesHidden());
        w.frm.sbEditorMore()->click();
        QCOMPARE(w.frm.pnlEditorIcons()->height(), 111);
        QCOMPARE(w.frm.sbEditorMore()->text(), QStringLiteral("⇱"));
        QVERIFY(boxesShown());
        w.frm.sbEditorMore()->click();
        QCOMPARE(w.frm.pnlEditorIcons()->height(), 31);
        QCOMPARE(w.frm.sbEditorMore()->text(), QStringLiteral("⇲"));
        QVERIFY(boxesHidden());
    }

    void ctrlWheelZoomsEditorAndTreeTogether() {
        Window w;
        SourceEditor* editor = w.frm.seEditor();
        // The starting sizes are read and not assumed, since the default font depends on the
        // machine; all checks below are relative to them.
        const int treePoints = w.frm.tvProject()->font().pointSize();
        const int zoom = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM));
        // 120 is one notch of a usual wheel. From the start this goes one up, then one down for
        // -120 and one more down for 0, which ends one below the start.
        w.frm.FormMouseWheel(Qt::ControlModifier, 120);
        QCOMPARE(w.frm.tvProject()->font().pointSize(), treePoints + 1);
        QCOMPARE(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM)), zoom + 1);
        w.frm.FormMouseWheel(Qt::ControlModifier, -120);
        w.frm.FormMouseWheel(Qt::ControlModifier, 0);  // zero counts as a step down
        QCOMPARE(w.frm.tvProject()->font().pointSize(), treePoints - 1);
        QCOMPARE(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM)), zoom - 1);
        // Without Ctrl the wheel must leave both sizes alone, so they stay one below the start.
        w.frm.FormMouseWheel(Qt::NoModifier, 120);
        QCOMPARE(w.frm.tvProject()->font().pointSize(), treePoints - 1);

        // A real wheel event over the editor takes the same road.
        w.frm.show();
        // The angle of 120 is the fourth argument; the empty point before it is the pixel delta.
        // The event is sent to the viewport, where a scroll area receives its wheel events, and
        // the one step up brings both sizes back to the start.
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(editor->viewport(), &wheel);
        QCOMPARE(w.frm.tvProject()->font().pointSize(), treePoints);
        QCOMPARE(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM)), zoom);

        // A touchpad's parts of a step add up to one step.
        for (int part = 0; part < 2; ++part) {
            // Two parts of 60 make 120 and so one step. If each part counted as a step, the tree
            // would end two points above the start instead of one. Sent over the tree this time,
            // the event must zoom the editor as well.
            QWheelEvent half(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 60),
                             Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(w.frm.tvProject()->viewport(), &half);
        }
        QCOMPARE(w.frm.tvProject()->font().pointSize(), treePoints + 1);
        QCOMPARE(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_GETZOOM)), zoom + 1);
    }

    void focusProjectGivesTheTreeTheFocus() {
        Window w;
        w.frm.show();
        // A widget has the keyboard focus only in the active window, so without this wait the last
        // check could fail although the action worked.
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        // The editor takes the focus first, so that the tree can only have it through the action.
        w.frm.seEditor()->FocusEditor();
        w.frm.FindAction("miEditFocusPrj")->trigger();
        QVERIFY(w.frm.tvProject()->hasFocus());
    }

    void insertTabReplacesTheSelectionInOneUndoStep() {
        Window w;
        SourceEditor* editor = w.frm.seEditor();
        // Tabs are turned into spaces here, which is what makes the result below telling: the
        // command must put in a real tab all the same.
        QVERIFY(editor->TabsToSpaces());
        editor->SetFileText("abc def");
        // From column 1 to column 6 of "abc def", that is "bc de"; the "a" and the "f" around it
        // remain.
        editor->setSelection(0, 1, 0, 6);
        w.frm.show();
        QVERIFY(QTest::qWaitForWindowActive(&w.frm));
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("a\tf"));
        // A single undo has to restore everything. If removing and inserting were two steps, "af"
        // would be left.
        editor->undo();
        QCOMPARE(editor->text(), QStringLiteral("abc def"));
    }

    void shiftSpaceExpandsTheTokenBeforeTheCaret() {
        Window w;
        SourceEditor* editor = w.frm.seEditor();
        // The blank ends the token on the left, so only "p" is replaced and "x " stays. The caret
        // ends at 5: two characters before the token plus the three of "<p>".
        editor->SetFileText("x p");
        editor->setCursorPosition(0, 3);
        QTest::keyClick(editor, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(editor->text(), QStringLiteral("x <p></p>"));
        int line = 0, index = 0;
        editor->getCursorPosition(&line, &index);
        QCOMPARE(index, 5);  // where the "|" was

        // A project's list replaces the built-in one; a multi-line text keeps its line breaks.
        w.frm.seEditor()->SetCompletionList(
            {"tab", "=<table>", "=  <tr>|</tr>", "=</table>", "b", "=<b>|</b>"});
        // Six lines make two entries: a line without "=" starts an entry, and the lines with "="
        // that follow are its text.
        QCOMPARE(editor->CompletionList().size(), 2);
        editor->SetFileText("(tab");
        editor->setCursorPosition(0, 4);
        // The token ends at the bracket as well as at a blank, so "(" stays in front of the table.
        QVERIFY(editor->ExpandCompletion());
        QCOMPARE(editor->text(), QStringLiteral("(<table>\n  <tr></tr>\n</table>"));
        editor->getCursorPosition(&line, &index);
        QCOMPARE(line, 1);
        // Two blanks and the four characters of "<tr>" stand before the place of the "|".
        QCOMPARE(index, 6);
        editor->SetFileText("p");
        editor->setCursorPosition(0, 1);
        QVERIFY(!editor->ExpandCompletion());  // "p" is gone with the built-in list
        QTest::keyClick(editor, Qt::Key_Space, Qt::ShiftModifier);
        QCOMPARE(editor->text(), QStringLiteral("p "));  // nothing to complete: a plain blank

        // A token that only begins some entries offers them; Enter takes the chosen one.
        w.frm.seEditor()->SetCompletionList({"tab", "=<table>|</table>", "tr", "=<tr>|</tr>"});
        // "t" begins both "tab" and "tr" and equals neither, so the editor cannot expand at once
        // and opens the list.
        editor->SetFileText("t");
        editor->setCursorPosition(0, 1);
        QTest::keyClick(editor, Qt::Key_Space, Qt::ShiftModifier);
        QVERIFY(editor->isListActive());
        // No arrow key was pressed, so Enter takes the entry chosen on opening, "tab". The caret
        // goes to 7, right behind "<table>".
        QTest::keyClick(editor, Qt::Key_Return);
        QVERIFY(!editor->isListActive());
        QCOMPARE(editor->text(), QStringLiteral("<table></table>"));
        editor->getCursorPosition(&line, &index);
        QCOMPARE(index, 7);
    }

    void changeMarksTurnGreenWhenSavedAndTrimmingTouchesOnlyChangedLines() {
        Window w;
        SourceEditor* editor = w.frm.seEditor();
        editor->SetFileText("keep   \nline two\nthree");
        QVERIFY(!editor->IsModified());
        QVERIFY(editor->ChangedLines().isEmpty());
        // Text, line and column, both counted from 0: the edit goes to the front of the second
        // line.
        editor->insertAt("edited  ", 1, 0);
        QCOMPARE(editor->ChangedLines(), QList<int>{1});
        QVERIFY(editor->IsModified());
        // The loaded line keeps its trailing spaces, the edited one loses them.
        QCOMPARE(editor->FileText(), QStringLiteral("keep   \nedited  line two\nthree"));
        // "edited  line two" has 16 characters, so the two blanks go to its very end. The two in
        // the middle of the line are not trailing and must survive.
        editor->insertAt("  ", 1, 16);
        QCOMPARE(editor->FileText(), QStringLiteral("keep   \nedited  line two\nthree"));
        editor->SetModifiedFlag(false);
        QVERIFY(!editor->IsModified());
        QCOMPARE(editor->ChangedLines(), QList<int>{});
        QCOMPARE(editor->SavedLines(), QList<int>{1});
        // The editor's own text has lost the blanks too, so what is seen after saving agrees with
        // what the file gets.
        QCOMPARE(editor->text(), QStringLiteral("keep   \nedited  line two\nthree"));

        editor->SetOptions(true, true, false);
        // With trimming off the blank behind "three" is kept, although the edit makes this a
        // changed line.
        editor->insertAt(" ", 2, 5);
        QCOMPARE(editor->FileText(), QStringLiteral("keep   \nedited  line two\nthree "));
    }

    void settingTheTextKeepsTheModifiedFlag() {
        Window w;
        w.frm.seEditor()->SetText("one");
        QVERIFY(!w.frm.seEditor()->Modified());
        // Checked in both directions: loading a text neither raises the flag, as above, nor clears
        // it here. Whoever loads a file has to reset the flag as a separate step, and
        // FakeView::SetEditorText behaves alike.
        w.frm.seEditor()->SetModified(true);
        w.frm.seEditor()->SetText("two");
        QVERIFY(w.frm.seEditor()->Modified());
        QCOMPARE(w.frm.seEditor()->Text(), std::string("two"));
        w.frm.seEditor()->SetModified(false);
        QVERIFY(!w.frm.seEditor()->Modified());
        w.frm.seEditor()->undo();  // loading a text clears the undo history
        QCOMPARE(w.frm.seEditor()->Text(), std::string("two"));
    }

    void caretIsClampedToTheText() {
        Window w;
        w.frm.seEditor()->SetText("ab\ncdef");
        w.frm.seEditor()->SetCaret(1, 3);
        QCOMPARE(w.frm.seEditor()->CaretLine(), 1);
        QCOMPARE(w.frm.seEditor()->CaretColumn(), 3);
        w.frm.seEditor()->SetCaret(9, 99);
        QCOMPARE(w.frm.seEditor()->CaretLine(), 1);
        QCOMPARE(w.frm.seEditor()->CaretColumn(), 4);
        w.frm.seEditor()->SetCaret(-1, -1);
        QCOMPARE(w.frm.seEditor()->CaretLine(), 0);
        QCOMPARE(w.frm.seEditor()->CaretColumn(), 0);
    }

    void perProjectOptionsReachTheEditor() {
        Window w;
        // The order is special characters, tabs to spaces, trimming. All are switched off first
        // because tabs to spaces is on in a new window, so a call that did nothing would be
        // noticed.
        w.frm.seEditor()->SetOptions(false, false, false);
        SourceEditor* editor = w.frm.seEditor();
        QCOMPARE(editor->whitespaceVisibility(), QsciScintilla::WsInvisible);
        // The editor's setting has the opposite sense: it is true when tabs are not turned into
        // spaces.
        QVERIFY(editor->indentationsUseTabs());
        QVERIFY(!editor->TrimTrailingSpaces());
        w.frm.seEditor()->SetOptions(true, true, true);
        QCOMPARE(editor->whitespaceVisibility(), QsciScintilla::WsVisible);
        QVERIFY(!editor->indentationsUseTabs());
    }

    void keyBindingTableIsConsistent() {
        const std::vector<KeyBinding>& table = EditorKeyBindings();
        std::set<int> keys;
        for (const KeyBinding& binding : table) {
            QVERIFY2(!binding.keys.isEmpty(), qPrintable(binding.name));
            // The insertion reports false for a key already in the set. Each first key may occur
            // once only, since a lookup by key can return just one binding.
            QVERIFY2(keys.insert(binding.keys[0].toCombined()).second,
                     qPrintable(KeyText(binding)));
            // Addresses are compared, so the lookup has to return the entry in the table itself;
            // an equal copy would fail.
            QCOMPARE(FindKeyBinding(binding.keys[0]), &binding);
        }
        auto named = [&](const QString& keyText) {
            return FindKeyBinding(QKeySequence(keyText, QKeySequence::PortableText)[0])->name;
        };
        // These two names are numbers, not words. What the keys do shows in the macro part of the
        // next test: the first starts and stops the recording, the second plays it.
        QCOMPARE(named("Ctrl+Shift+R"), QStringLiteral("20000"));
        QCOMPARE(named("Ctrl+Shift+P"), QStringLiteral("20001"));
        QCOMPARE(named("Ctrl+C"), QStringLiteral("ecCopy"));
        // Several keys may lead to the same command; only the reverse, one key with two commands,
        // is ruled out above.
        QCOMPARE(named("Ctrl+Ins"), QStringLiteral("ecCopy"));
        QCOMPARE(named("Alt+Backspace"), QStringLiteral("ecUndo"));
        QCOMPARE(named("Ctrl+Shift+7"), QStringLiteral("ecSetMarker7"));
        QCOMPARE(named("Ctrl+0"), QStringLiteral("ecGotoMarker0"));
        QCOMPARE(named("Ctrl+Shift+L"), QStringLiteral("ecLineSelect"));
        QVERIFY(FindKeyBinding(QKeySequence(Qt::CTRL | Qt::Key_F)[0]) == nullptr);  // a menu's key
    }

    void editorKeysActThroughTheTable() {
        Window w;
        SourceEditor* editor = w.frm.seEditor();
        editor->SetFileText("one\ntwo\nthree");
        editor->setCursorPosition(1, 1);
        QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);  // delete the line
        QCOMPARE(editor->text(), QStringLiteral("one\nthree"));
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->text(), QStringLiteral("one\ntwo\nthree"));

        // Tab indents by spaces, Shift+Tab (delivered as Backtab) takes it back.
        editor->SetFileText("x");
        QTest::keyClick(editor, Qt::Key_Tab);
        // One step of indentation is two blanks here.
        QCOMPARE(editor->text(), QStringLiteral("  x"));
        QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(editor->text(), QStringLiteral("x"));
        editor->SetFileText("one\ntwo\nthree");

        // Bookmark 3 on line 2, caret elsewhere, then back.
        editor->setCursorPosition(2, 2);
        QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(editor->HasBookmark(3));
        editor->setCursorPosition(0, 0);
        QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier);
        int line = 0, index = 0;
        editor->getCursorPosition(&line, &index);
        QCOMPARE(line, 2);
        // The bookmark brings back the column as well as the line; a jump to the start of the line
        // would give 0.
        QCOMPARE(index, 2);
        // Bookmarks 1 and 0 on the first line, set as most layouts deliver Ctrl+Shift+digit:
        // the shifted symbol with the digit key's scan code (X11 codes 10 to 19 are 1 ... 9, 0).
        for (const auto& [code, digit, symbol] :
             {std::tuple{10u, 1, Qt::Key_Exclam}, std::tuple{19u, 0, Qt::Key_ParenRight}}) {
            editor->setCursorPosition(0, 1);
            QKeyEvent press(QEvent::KeyPress, symbol, Qt::ControlModifier | Qt::ShiftModifier, code,
                            0, 0);
            // The event is built by hand and sent directly because keyClick has no way to pass a
            // scan code. Scan code 10 has to be read as digit 1 although the key says "!", and 19
            // as 0.
            QApplication::sendEvent(editor, &press);
            QVERIFY(editor->HasBookmark(digit));
            editor->setCursorPosition(2, 0);
            QTest::keyClick(editor, Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
            editor->getCursorPosition(&line, &index);
            QCOMPARE(line, 0);
            QCOMPARE(index, 1);
        }

        // Record typing, play it back.
        editor->SetFileText("");
        QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(editor->IsRecordingMacro());
        QTest::keyClicks(editor, "ab");
        QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(!editor->IsRecordingMacro());
        QTest::keyClick(editor, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
        // Typing still reaches the text while it is recorded, which gives the first "ab"; playing
        // adds the second.
        QCOMPARE(editor->text(), QStringLiteral("abab"));

        // Column mode: Shift+arrows select a rectangle; plain arrows still move the caret only.
        editor->SetFileText("abcd\nefgh\nijkl");
        editor->setCursorPosition(0, 1);
        QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->CurrentSelectionMode(), SourceEditor::SelectionMode::Column);
        QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        QVERIFY(editor->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
        QCOMPARE(editor->selectedText(), QStringLiteral("bc\nfg\n"));
        // The plain key drops the selection but does not leave column mode; that takes another
        // mode key, as below.
        QTest::keyClick(editor, Qt::Key_Down);
        QVERIFY(!editor->hasSelectedText());
        // Line mode: a Shift move selects whole lines.
        editor->setCursorPosition(0, 2);
        QTest::keyClick(editor, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
        QTest::keyClick(editor, Qt::Key_Down, Qt::ShiftModifier);
        QCOMPARE(editor->selectedText(), QStringLiteral("abcd\nefgh"));
        QTest::keyClick(editor, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(editor->CurrentSelectionMode(), SourceEditor::SelectionMode::Normal);
        editor->setCursorPosition(2, 0);
        QTest::keyClick(editor, Qt::Key_Right);
        QTest::keyClick(editor, Qt::Key_Right, Qt::ShiftModifier);
        // After the return to normal mode nothing of the rectangle may remain: one step right and
        // one with Shift select just the second character of "ijkl".
        QVERIFY(!editor->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
        QCOMPARE(editor->selectedText(), QStringLiteral("j"));

        editor->SetFileText("a (x) b");
        // The caret stands in front of "(" at 2; its partner is at 4, hence the 5 below.
        editor->setCursorPosition(0, 2);
        QTest::keyClick(editor, Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        editor->getCursorPosition(&line, &index);
        QCOMPARE(index, 5);  // just after the matching bracket
    }
};

// Supplies a main function with the QApplication that widgets need. The include after it is
// required because a class with Q_OBJECT is declared in this source and not in a header, so its
// generated code has to be compiled here.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
