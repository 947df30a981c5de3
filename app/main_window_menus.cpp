// The main menu mmVelko and the context menus pmProject, pmEditor and pmLog. Entries whose
// commands come with a later part exist already and stay disabled until then.

#include <QMenu>
#include <QMenuBar>
#include <QToolButton>
#include <QTreeWidget>

#include "main_window.h"
#include "source_editor.h"

namespace velko {

// Builds the menu bar and the three context menus entry by entry, giving entries and separators
// object names by which FindAction can find them. AddEntry does the common work and returns the
// action, so that callers can add an icon, data or a special shortcut context. BuildProjectMenu
// and BuildEditorMenu also add actions to the tree and the editor, which must therefore exist
// first. BuildMainMenu sets miCommand_, which SetCommandMenu later empties and refills, so it has
// to run before that. None of these methods connects an action to a handler.
QAction* TfrmMain::AddEntry(QMenu* menu, const char* name, const QString& caption,
                            const QKeySequence& keys, bool enabled) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!keys.isEmpty()) action->setShortcut(keys);
    action->setEnabled(enabled);
    return action;
}

// Separators are actions too, so a named one can be found through FindAction like an entry.
void TfrmMain::AddSeparator(QMenu* menu, const char* name) {
    menu->addSeparator()->setObjectName(QString::fromLatin1(name));
}

void TfrmMain::BuildMainMenu() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mmVelko"));
    // Passed as the `enabled` argument of AddEntry. A disabled action ignores its shortcut as
    // well, so F9, for example, triggers nothing while miProjShow is disabled.
    const bool later = false;  // the command comes with a later part

    QMenu* project = bar->addMenu(QStringLiteral("&Project"));
    project->setObjectName(QStringLiteral("miProject"));
    AddEntry(project, "miProjChange", QStringLiteral("&Change …"),
             QKeySequence(Qt::CTRL | Qt::Key_O));
    AddEntry(project, "miEditConfig", QStringLiteral("&Edit config"));
    AddSeparator(project, "miProjSep1");
    AddEntry(project, "miProjGen", QStringLiteral("&Generate"), QKeySequence(Qt::Key_F5));
    AddEntry(project, "miProjShow", QStringLiteral("&Show"), QKeySequence(Qt::Key_F9), later);
    AddEntry(project, "miProjTidyUp", QStringLiteral("&Tidy up"), {}, later);
    AddSeparator(project, "miProjSep2");
    AddEntry(project, "miProjExit", QStringLiteral("E&xit"))
        ->setIcon(ThemeIcon("application-exit"));

    QMenu* editor = bar->addMenu(QStringLiteral("&Editor"));
    editor->setObjectName(QStringLiteral("miEditor"));
    AddEntry(editor, "miEditSave", QStringLiteral("&Save"), QKeySequence(Qt::CTRL | Qt::Key_S))
        ->setIcon(ThemeIcon("document-save"));
    AddSeparator(editor, "miEditSep1");
    AddEntry(editor, "miEditCut", QStringLiteral("&Cut"), {}, later);
    AddEntry(editor, "miEditCopy", QStringLiteral("C&opy"), {}, later);
    AddEntry(editor, "miEditPaste", QStringLiteral("&Paste"), {}, later);
    AddSeparator(editor, "miEditSep2");
    AddEntry(editor, "miEditFind", QStringLiteral("&Find …"), QKeySequence(Qt::CTRL | Qt::Key_F),
             later);
    AddEntry(editor, "miEditFindNext", QStringLiteral("Find &next"),
             QKeySequence(Qt::CTRL | Qt::Key_L), later);
    AddEntry(editor, "miEditReplace", QStringLiteral("&Replace …"),
             QKeySequence(Qt::CTRL | Qt::Key_H), later);
    QMenu* insert = editor->addMenu(QStringLiteral("&Insert"));
    insert->setObjectName(QStringLiteral("miEditInsert"));
    AddEntry(insert, "miEditInsColor", QStringLiteral("&Color …"),
             QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_C), later);
    AddEntry(insert, "MenuItem6", QStringLiteral("&Object"),
             QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_O), later);
    AddEntry(insert, "miEditInsRef", QStringLiteral("&Reference"),
             QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_R), later);
    AddSeparator(editor, "miEditSep3");
    AddEntry(editor, "miEditFocusPrj", QStringLiteral("Focus &Project"), QKeySequence(Qt::Key_F3));

    // Starts empty and is kept in a member, because its entries come from the list given to
    // SetCommandMenu, which may be called again with another list.
    miCommand_ = bar->addMenu(QStringLiteral("&Command"));
    miCommand_->setObjectName(QStringLiteral("miCommand"));
    // Without this a QMenu ignores the tool tips of its actions, and the command lines set in
    // SetCommandMenu would not appear.
    miCommand_->setToolTipsVisible(true);

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("miHelp"));
    AddEntry(help, "miHelpReference", QStringLiteral("&Reference (HML/CSS/…)"),
             QKeySequence(Qt::CTRL | Qt::Key_F1), later);
    AddSeparator(help, "miHelpSep1");
    QMenu* velko = help->addMenu(QStringLiteral("&Velko"));
    velko->setObjectName(QStringLiteral("MenuItem5"));
    const char* pages[] = {"&Velko", "&Project", "&Usage", "&Markdown"};
    // The tag is the index of the page and the name counts from one: tag 2 gives "MenuItem3" with
    // the caption "&Usage" and the data 2. Only tag 0 gets F1. The names run to MenuItem4, so they
    // do not clash with MenuItem5 and MenuItem6 above; a longer list would.
    for (int tag = 0; tag < 4; ++tag) {
        // The array must be a named variable, as constData() points into it and AddEntry reads the
        // name through that pointer.
        const QByteArray name = "MenuItem" + QByteArray::number(tag + 1);
        QAction* page = AddEntry(velko, name.constData(), QString::fromLatin1(pages[tag]),
                                 tag == 0 ? QKeySequence(Qt::Key_F1) : QKeySequence(), later);
        page->setData(tag);
    }
    AddEntry(help, "miHelpEditorKeys", QStringLiteral("&Editor …"),
             QKeySequence(Qt::SHIFT | Qt::Key_F1), later)
        ->setIcon(ThemeIcon("input-keyboard"));
    AddSeparator(help, "miHelpSep2");
    AddEntry(help, "miHelpAbout", QStringLiteral("&About …"),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1), later);
}

void TfrmMain::BuildProjectMenu() {
    // The window is the parent and deletes the menu; the member is only a plain pointer to it.
    pmProject_ = new QMenu(this);
    pmProject_->setObjectName(QStringLiteral("pmProject"));
    const bool later = false;
    QAction* rename =
        AddEntry(pmProject_, "pmiProjectRename", QStringLiteral("&Rename"), {}, later);
    // AddEntry takes a single key sequence, so this entry is made without one and given both here.
    // The first, F2, is the one the menu shows.
    rename->setShortcuts({QKeySequence(Qt::Key_F2), QKeySequence(Qt::Key_R)});
    AddEntry(pmProject_, "pmiProjectInsert", QStringLiteral("Ins&ert"), QKeySequence(Qt::Key_E),
             later);
    AddEntry(pmProject_, "pmiProjectDelete", QStringLiteral("&Delete"), QKeySequence(Qt::Key_D),
             later);
    AddSeparator(pmProject_, "pmiProjectSep1");
    AddEntry(pmProject_, "pmiProjectUp", QStringLiteral("Move &up"), QKeySequence(Qt::Key_Q),
             later);
    AddEntry(pmProject_, "pmiProjectDown", QStringLiteral("Move d&own"), QKeySequence(Qt::Key_A),
             later);
    AddEntry(pmProject_, "pmiProjectParent", QStringLiteral("Move to &parent"),
             QKeySequence(Qt::Key_Y), later);
    AddEntry(pmProject_, "pmiProjectChild", QStringLiteral("Move to &child"),
             QKeySequence(Qt::Key_X), later);
    AddSeparator(pmProject_, "pmiProjectSep2");
    AddEntry(pmProject_, "pmiProjectExpandAll", QStringLiteral("Expand &all"),
             QKeySequence(Qt::Key_3), later);
    AddEntry(pmProject_, "pmiProjectExpand", QStringLiteral("E&xpand"), QKeySequence(Qt::Key_2),
             later);
    AddEntry(pmProject_, "pmiProjectCollapse", QStringLiteral("Co&llapse"), QKeySequence(Qt::Key_1),
             later);
    // The shortcuts act while the tree has the focus.
    for (QAction* action : pmProject_->actions()) {
        // Several keys here are bare letters and digits. With the default context, which covers
        // the whole window, an enabled entry would claim a plain E or D while text is being typed
        // in the editor. The loop has to stay after the last AddEntry, or later entries would miss
        // this limit.
        action->setShortcutContext(Qt::WidgetShortcut);
        // The context is judged against the widgets an action belongs to, so being in the popup
        // menu is not enough for the keys to work in the tree. The menu remains the owner of the
        // action.
        tvProject_->addAction(action);
    }
}

void TfrmMain::BuildEditorMenu() {
    pmEditor_ = new QMenu(this);
    pmEditor_->setObjectName(QStringLiteral("pmEditor"));
    const bool later = false;
    AddEntry(pmEditor_, "pmiEditorCut", QStringLiteral("&Cut"), {}, later);
    AddEntry(pmEditor_, "pmiEditorCopy", QStringLiteral("C&opy"), {}, later);
    AddEntry(pmEditor_, "pmiEditorPaste", QStringLiteral("&Paste"), {}, later);
    AddSeparator(pmEditor_, "pmiEditorSep1");
    // The insert entries show no keys here. The main menu has its own actions with Shift+Alt+C, O
    // and R, and Qt treats a sequence shared by two enabled actions in overlapping contexts as
    // ambiguous and triggers neither.
    AddEntry(pmEditor_, "pmiEditorInsertColor", QStringLiteral("Insert co&lor"), {}, later);
    AddEntry(pmEditor_, "pmiEditorInsertImage", QStringLiteral("Insert &object"), {}, later);
    AddEntry(pmEditor_, "pmiEditorInsertRef", QStringLiteral("Insert &reference"), {}, later);
    // The only entry of this menu with a key, kept in a variable because its shortcut context and
    // its host widget are set below.
    QAction* insertTab = AddEntry(pmEditor_, "pmiEditorInsertTab", QStringLiteral("Insert &tab"),
                                  QKeySequence(Qt::CTRL | Qt::Key_Tab));
    AddSeparator(pmEditor_, "pmiEditorSep2");
    AddEntry(pmEditor_, "pmiEditorHelpRef", QStringLiteral("&Help reference"), {}, later);
    // Ctrl+Tab works while the editor has the focus.
    insertTab->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the editor gives the context above a widget to refer to; it also holds
    // when a child of the editor has the focus.
    seEditor_->addAction(insertTab);
}

void TfrmMain::BuildLogMenu() {
    pmLog_ = new QMenu(this);
    pmLog_->setObjectName(QStringLiteral("pmLog"));
    AddEntry(pmLog_, "pmiLogClear", QStringLiteral("&Clear"));
}

// Searches all descendants of the window, including the actions owned by menus, and returns the
// first match or nullptr. Callers have to check the result.
QAction* TfrmMain::FindAction(const QString& name) const {
    for (QAction* action : findChildren<QAction*>(name)) return action;
    return nullptr;
}

QToolButton* TfrmMain::FindButton(const QString& name) const {
    return findChild<QToolButton*>(name);
}

// Replaces the whole content of the menu, so an empty list leaves it empty.
void TfrmMain::SetCommandMenu(const std::vector<CommandMenuItem>& items) {
    // actions() returns a list of its own, so removing entries from the menu does not disturb the
    // loop.
    for (QAction* action : miCommand_->actions()) {
        miCommand_->removeAction(action);
        // The old action is detached at once, since deleteLater() only acts when control is back
        // in the event loop. Until then FindAction could otherwise return an old "miCommand1" in
        // place of the new one.
        action->setParent(nullptr);
        action->deleteLater();
    }
    for (const CommandMenuItem& item : items) {
        // The tag makes the name: tag 7 gives "miCommand7". Two items with the same tag would
        // share a name, and FindAction would return just one of them.
        const QByteArray name = "miCommand" + QByteArray::number(item.tag);
        QAction* action = AddEntry(
            miCommand_, name.constData(), QString::fromStdString(item.caption),
            QKeySequence(QString::fromStdString(item.shortcut), QKeySequence::PortableText),
            false);  // running a command comes with a later part
        action->setData(item.tag);
        action->setToolTip(QString::fromStdString(item.commandLine));
        // The status tip goes to the window's status bar while the entry is highlighted, the tool
        // tip to a popup beside it.
        action->setStatusTip(QString::fromStdString(item.commandLine));
    }
}

}  // namespace velko
