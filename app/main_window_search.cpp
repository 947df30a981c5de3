// The search box, the replace list and the Find and Replace dialogs as the editor commands see
// them, and long work on the GUI thread (the search over all pages).

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShortcut>

#include "editor_commands.h"
#include "line_list.h"
#include "main_window.h"
#include "qt_text.h"
#include "search_dialogs.h"

namespace velko {

// Joins the search widgets and dialogs to the editor commands: dialog buttons call into
// EditorCommands, while the getters hand out what the user typed or ticked. The editor pane and
// the command actions must exist before this runs, and the dialogs before the methods that show or
// reload them. The callbacks hold a reference to the workbench's EditorCommands, which has to
// outlive them. Long work is bracketed by BeginLongWork and EndLongWork, and two flags shared with
// HoldBackDuringLongWork keep input away and carry the user's cancel.
void TfrmMain::BuildSearchDialogs() {
    EditorCommands& commands = workbench_->Editor();
    dlgFind_ = new TdlgFind(commands.FindDialog(), this);
    dlgFind_->setObjectName(QStringLiteral("dlgFind"));
    dlgFind_->onFind = [&commands] { commands.dlgFindFind(); };
    dlgFind_->onHelp = [&commands] { commands.dlgFindHelp(); };
    dlgReplace_ = new TdlgReplace(commands.ReplaceDialog(), this);
    dlgReplace_->setObjectName(QStringLiteral("dlgReplace"));
    dlgReplace_->onFind = [&commands] { commands.dlgReplaceFind(); };
    dlgReplace_->onReplace = [&commands] { commands.dlgReplaceReplace(); };
    dlgReplace_->onHelp = [&commands] { commands.dlgReplaceHelp(); };

    // Enter in the search box starts the search, Ctrl+Enter in the replace list runs it: the
    // buttons beside them take no keyboard focus.
    QAction* findDirect = CommandAction("sbEditorFindDirect");
    QAction* replaceList = CommandAction("sbEditorReplaceList");
    connect(leEditorSearch_, &QLineEdit::returnPressed, findDirect, &QAction::trigger);
    // Qt tells the main Return key from the Enter key of the number pad, so each needs its own
    // shortcut.
    for (const char* keys : {"Ctrl+Return", "Ctrl+Enter"}) {
        auto* run = new QShortcut(QKeySequence(QString::fromLatin1(keys)), meEditorReplace_);
        // Limits the shortcut to the moment the replace list itself has the focus; the default
        // would take the keys in the whole window.
        run->setContext(Qt::WidgetShortcut);
        connect(run, &QShortcut::activated, replaceList, &QAction::trigger);
    }
}

std::string TfrmMain::SearchBoxText() const {
    return Utf8Bytes(leEditorSearch_->text());
}

bool TfrmMain::SearchAllPages() const {
    return cbEditorAllPages_->isChecked();
}

std::vector<std::string> TfrmMain::ReplaceListLines() const {
    return LineList::FromText(Utf8Bytes(meEditorReplace_->toPlainText()));
}

void TfrmMain::FocusSearchBox() {
    // The box lies below the button row, so the strip is unfolded before the focus goes there.
    SetEditorToolsFolded(false);
    leEditorSearch_->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::FocusReplaceList() {
    SetEditorToolsFolded(false);
    meEditorReplace_->setFocus(Qt::OtherFocusReason);
}

void TfrmMain::ShowFindDialog() {
    dlgFind_->ShowDialog();
}

void TfrmMain::ShowReplaceDialog() {
    dlgReplace_->ShowDialog();
}

void TfrmMain::SearchSettingsChanged() {
    if (dlgFind_->isVisible()) dlgFind_->ReloadFromSettings();
    if (dlgReplace_->isVisible()) dlgReplace_->ReloadFromSettings();
}

// Clears the cancel flag, so that an Escape from an earlier run does not stop this one. Override
// cursors stack, so each call needs exactly one EndLongWork, also when the work is cancelled or
// fails.
void TfrmMain::BeginLongWork() {
    inLongWork_ = true;
    longWorkCancelled_ = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Disabled actions answer no shortcut: no command can start in the middle of the work.
    UpdateCommandStates();
}

// Only reads the flag. The work runs on the GUI thread, so it must let events be processed between
// its checks, or an Escape is never noticed.
bool TfrmMain::LongWorkCancelled() {
    return longWorkCancelled_;
}

void TfrmMain::EndLongWork() {
    inLongWork_ = false;
    QApplication::restoreOverrideCursor();
    UpdateCommandStates();
}

// Returns true for an event to be swallowed. It does not look at inLongWork_, so the caller has
// to. Painting and timers fall to the default and pass, which lets the window redraw during the
// work.
bool TfrmMain::HoldBackDuringLongWork(QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) longWorkCancelled_ = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::InputMethod:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        // Closing is held back too, so the window does not go away under the running work.
        case QEvent::Close:
            return true;
        default:
            return false;
    }
}

}  // namespace velko
