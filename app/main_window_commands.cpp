// The command table made into actions (each running its row's code), the menus and context menus
// that show them, and the one place that enables the actions from the state.

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QToolButton>

#include "editor_commands.h"
#include "generate_command.h"
#include "main_window.h"
#include "program_commands.h"
#include "project_commands.h"
#include "project_tree_view.h"
#include "source_editor.h"
#include "tree_commands.h"

namespace velko {

// Turns the rows of the command table into actions owned by the window, and lets the menu bar and
// the context menus share those same objects by name, so a caption, shortcut or enabled state is
// changed in one place. The tree and the editor must exist before BuildActions, because some
// actions are added to them. BuildMenus comes next, since CommandAction stops the program on a
// name without an action, and it sets miCommand_, which SetCommandMenu needs. The entries
// SetCommandMenu makes are not in the table, so UpdateCommandStates does not touch them.
void TfrmMain::BuildActions() {
    for (const CommandRow& row : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(QString::fromLatin1(row.name));
        if (*row.keys) {
            // A row may hold several shortcuts in one string: "Ctrl+S; F2" gives two key
            // sequences.
            action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(row.keys),
                                                              QKeySequence::PortableText));
        }
        if (*row.icon) action->setIcon(ThemeIcon(row.icon));
        if (*row.toolTip) action->setToolTip(QString::fromUtf8(row.toolTip));
        action->setData(row.tag);
        // The lambda holds a reference to the row, not a copy, so the table must stay in place for
        // as long as the action can be triggered.
        connect(action, &QAction::triggered, this, [this, &row] { row.run(*this, row); });
        switch (row.scope) {
            case ShortcutScope::Window:
                addAction(action);
                break;
            case ShortcutScope::Tree:
                // A shortcut context is judged against the widgets an action was added to, so the
                // action is added to the tree itself; its keys then work only while the tree has
                // the focus.
                action->setShortcutContext(Qt::WidgetShortcut);
                tvProject_->addAction(action);
                break;
            case ShortcutScope::Editor:
                // Unlike the tree's context, this one also accepts the focus in a child widget of
                // the editor.
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                seEditor_->addAction(action);
                break;
        }
        // Pushed for every scope, so that actions_[i] stays the action of table row i;
        // UpdateCommandStates relies on this pairing.
        actions_.push_back(action);
    }
}

void TfrmMain::FillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
            case MenuItem::Entry: {
                menu->addAction(CommandAction(item.name));
                break;
            }
            case MenuItem::Separator:
                menu->addSeparator()->setObjectName(QString::fromLatin1(item.name));
                break;
            case MenuItem::Submenu: {
                QMenu* submenu = menu->addMenu(QString::fromUtf8(item.caption));
                submenu->setObjectName(QString::fromLatin1(item.name));
                FillMenu(submenu, item.items);
                break;
            }
        }
    }
}

QMenu* TfrmMain::BuildContextMenu(const char* name, const std::vector<MenuItem>& items) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(name));
    FillMenu(menu, items);
    return menu;
}

void TfrmMain::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("mmVelko"));
    for (const MenuItem& item : MainMenu()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(item.caption));
        menu->setObjectName(QString::fromLatin1(item.name));
        FillMenu(menu, item.items);
    }
    // The search covers nested menus too. The result is used without a null check, so the main
    // menu table must keep a menu of this name.
    miCommand_ = bar->findChild<QMenu*>(QStringLiteral("miCommand"));
    // A QMenu shows no tool tips by default; SetCommandMenu puts the command line there.
    miCommand_->setToolTipsVisible(true);
    pmProject_ = BuildContextMenu("pmProject", ProjectContextMenu());
    pmEditor_ = BuildContextMenu("pmEditor", EditorContextMenu());
    pmLog_ = BuildContextMenu("pmLog", LogContextMenu());
}

// Must run again whenever the project, the generation or inLongWork_ changes. With a project open
// and no generation, a ProjectOpen row is enabled and a Generating row is not; with inLongWork_
// set, even an Always row is disabled.
void TfrmMain::UpdateCommandStates() {
    const CommandState state = workbench_->State();
    const std::vector<CommandRow>& table = CommandTable();
    for (std::size_t i = 0; i < table.size(); ++i) {
        bool enabled = false;
        switch (table[i].enabled) {
            case EnabledWhen::Always:
                enabled = true;
                break;
            case EnabledWhen::ProjectOpen:
                enabled = state.projectOpen;
                break;
            case EnabledWhen::Generating:
                enabled = state.generating;
                break;
        }
        // Long work on the GUI thread (the search over all pages) takes no command meanwhile.
        actions_[i]->setEnabled(enabled && !inLongWork_);
    }
    sbGenerateCancel_->setVisible(state.generating);
}

void TfrmMain::CommandStateChanged() {
    UpdateCommandStates();
}

QAction* TfrmMain::FindAction(const QString& name) const {
    for (QAction* action : findChildren<QAction*>(name)) return action;
    return nullptr;
}

QAction* TfrmMain::CommandAction(const char* name) const {
    QAction* action = FindAction(QString::fromLatin1(name));
    // The names come from the program itself: a wrong one is found at start-up.
    if (!action) qFatal("%s: no such command", name);
    return action;
}

QToolButton* TfrmMain::FindButton(const QString& name) const {
    return findChild<QToolButton*>(name);
}

void TfrmMain::SetCommandMenu(const std::vector<CommandMenuItem>& items) {
    for (QAction* action : miCommand_->actions()) {
        miCommand_->removeAction(action);
        // Leaving the object tree at once keeps FindAction from returning an old entry when a new
        // one gets the same name. The deletion waits for the event loop, so an action whose signal
        // is still being handled is not destroyed under it.
        action->setParent(nullptr);
        action->deleteLater();
    }
    for (const CommandMenuItem& item : items) {
        QAction* action = miCommand_->addAction(QString::fromStdString(item.caption));
        action->setObjectName(QStringLiteral("miCommand") + QString::number(item.tag));
        action->setShortcut(
            QKeySequence(QString::fromStdString(item.shortcut), QKeySequence::PortableText));
        action->setData(item.tag);
        // The handler runs long after `items` may be gone, so it keeps its own copy of the text.
        const std::string commandLine = item.commandLine;
        connect(action, &QAction::triggered, this,
                [this, commandLine] { workbench_->Programs().onCommandClick(commandLine); });
        action->setToolTip(QString::fromStdString(item.commandLine));
        action->setStatusTip(QString::fromStdString(item.commandLine));
    }
}

}  // namespace velko
