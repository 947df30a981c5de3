// The command table made into actions, the menus and context menus that show them, the binding
// of every handler to its code, and the one place that enables the actions from the state.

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

void TfrmMain::BindHandlers() {
    auto bind = [this](Handler handler, std::function<void(const CommandRow&)> code) {
        handlers_[static_cast<std::size_t>(handler)] = std::move(code);
    };
    Workbench& wb = *workbench_;
    bind(Handler::miProjChangeClick,
         [&wb](const CommandRow&) { wb.Project().miProjChangeClick(); });
    bind(Handler::miEditConfigClick,
         [&wb](const CommandRow&) { wb.Project().miEditConfigClick(); });
    bind(Handler::miGenerateClick, [&wb](const CommandRow&) { wb.Generate().miGenerateClick(); });
    bind(Handler::GenerateCancelClick, [&wb](const CommandRow&) { wb.Generate().CancelClick(); });
    bind(Handler::miProjExitClick, [&wb](const CommandRow&) { wb.TreeCmds().miProjExitClick(); });
    bind(Handler::miProjShowClick, [&wb](const CommandRow&) { wb.TreeCmds().miProjShowClick(); });
    bind(Handler::miProjTidyUpClick,
         [&wb](const CommandRow&) { wb.TreeCmds().miProjTidyUpClick(); });
    const std::pair<Handler, void (TreeCommands::*)()> treeCommands[] = {
        {Handler::pmiProjectRenameClick, &TreeCommands::pmiProjectRenameClick},
        {Handler::pmiProjectInsertClick, &TreeCommands::pmiProjectInsertClick},
        {Handler::pmiProjectDeleteClick, &TreeCommands::pmiProjectDeleteClick},
        {Handler::pmiProjectUpClick, &TreeCommands::pmiProjectUpClick},
        {Handler::pmiProjectDownClick, &TreeCommands::pmiProjectDownClick},
        {Handler::pmiProjectParentClick, &TreeCommands::pmiProjectParentClick},
        {Handler::pmiProjectChildClick, &TreeCommands::pmiProjectChildClick},
        {Handler::pmiProjectExpandAllClick, &TreeCommands::pmiProjectExpandAllClick},
        {Handler::pmiProjectExpandClick, &TreeCommands::pmiProjectExpandClick},
        {Handler::pmiProjectCollapseClick, &TreeCommands::pmiProjectCollapseClick},
    };
    for (const auto& [handler, command] : treeCommands)
        bind(handler, [&wb, command](const CommandRow&) { (wb.TreeCmds().*command)(); });
    bind(Handler::miEditSaveClick, [&wb](const CommandRow&) { wb.miEditSaveMenuClick(); });
    bind(Handler::miEditFocusPrjClick, [this](const CommandRow&) { miEditFocusPrjClick(); });
    bind(Handler::pmiEditorInsertTabClick,
         [this](const CommandRow&) { pmiEditorInsertTabClick(); });
    bind(Handler::pmiLogClearClick, [&wb](const CommandRow&) { wb.pmiLogClearClick(); });
    bind(Handler::sbEditorMoreClick, [this](const CommandRow&) { sbEditorMoreClick(); });
    bind(Handler::miHelpReferenceClick,
         [&wb](const CommandRow&) { wb.Programs().miHelpReferenceClick(); });
    bind(Handler::miHelpVelkoClick,
         [&wb](const CommandRow& row) { wb.Programs().miHelpVelkoClick(row.tag); });
    bind(Handler::miHelpEditorKeysClick,
         [&wb](const CommandRow&) { wb.Programs().miHelpEditorKeysClick(); });
    bind(Handler::miHelpAboutClick, [&wb](const CommandRow&) { wb.Programs().miHelpAboutClick(); });
    const std::pair<Handler, void (EditorCommands::*)()> editorCommands[] = {
        {Handler::sbEditorCutClick, &EditorCommands::sbEditorCutClick},
        {Handler::sbEditorCopyClick, &EditorCommands::sbEditorCopyClick},
        {Handler::sbEditorPasteClick, &EditorCommands::sbEditorPasteClick},
        {Handler::sbEditorFindClick, &EditorCommands::sbEditorFindClick},
        {Handler::miEditFindNextClick, &EditorCommands::miEditFindNextClick},
        {Handler::sbEditorReplaceClick, &EditorCommands::sbEditorReplaceClick},
        {Handler::sbEditorFindDirectClick, &EditorCommands::sbEditorFindDirectClick},
        {Handler::sbEditorReplaceListClick, &EditorCommands::sbEditorReplaceListClick},
        {Handler::sbEditorColorClick, &EditorCommands::sbEditorColorClick},
        {Handler::sbEditorInternalLinkClick, &EditorCommands::sbEditorInternalLinkClick},
        {Handler::sbEditorObjectClick, &EditorCommands::sbEditorObjectClick},
    };
    for (const auto& [handler, command] : editorCommands)
        bind(handler, [&wb, command](const CommandRow&) { (wb.Editor().*command)(); });
}

void TfrmMain::BuildActions() {
    BindHandlers();
    for (const CommandRow& row : CommandTable()) {
        auto* action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(QString::fromLatin1(row.name));
        if (*row.keys) {
            action->setShortcuts(QKeySequence::listFromString(QString::fromLatin1(row.keys),
                                                              QKeySequence::PortableText));
        }
        if (*row.icon) action->setIcon(ThemeIcon(row.icon));
        if (*row.toolTip) action->setToolTip(QString::fromUtf8(row.toolTip));
        action->setData(row.tag);
        const auto& handler = handlers_[static_cast<std::size_t>(row.handler)];
        // Every command of the table has its code.
        if (!handler) qFatal("command %s: handler not bound", row.name);
        connect(action, &QAction::triggered, this, [&handler, &row] { handler(row); });
        switch (row.scope) {
            case ShortcutScope::Window:
                addAction(action);
                break;
            case ShortcutScope::Tree:
                action->setShortcutContext(Qt::WidgetShortcut);
                tvProject_->addAction(action);
                break;
            case ShortcutScope::Editor:
                action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
                seEditor_->addAction(action);
                break;
        }
        actions_.push_back(action);
    }
}

void TfrmMain::FillMenu(QMenu* menu, const std::vector<MenuItem>& items) {
    for (const MenuItem& item : items) {
        switch (item.kind) {
            case MenuItem::Entry: {
                QAction* action = FindAction(QString::fromLatin1(item.name));
                if (!action) qFatal("menu entry %s: no such command", item.name);
                menu->addAction(action);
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
    miCommand_ = bar->findChild<QMenu*>(QStringLiteral("miCommand"));
    miCommand_->setToolTipsVisible(true);
    pmProject_ = BuildContextMenu("pmProject", ProjectContextMenu());
    pmEditor_ = BuildContextMenu("pmEditor", EditorContextMenu());
    pmLog_ = BuildContextMenu("pmLog", LogContextMenu());
}

void TfrmMain::UpdateCommandStates() {
    const CommandState state = workbench_->State();
    const bool nodeSelected = tvProject_->SelectedNode() != kNoNode;
    const bool editorSelection = seEditor_->hasSelectedText();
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
            case EnabledWhen::NodeSelected:
                enabled = nodeSelected;
                break;
            case EnabledWhen::EditorSelection:
                enabled = editorSelection;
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

QToolButton* TfrmMain::FindButton(const QString& name) const {
    return findChild<QToolButton*>(name);
}

void TfrmMain::SetCommandMenu(const std::vector<CommandMenuItem>& items) {
    for (QAction* action : miCommand_->actions()) {
        miCommand_->removeAction(action);
        action->setParent(nullptr);
        action->deleteLater();
    }
    for (const CommandMenuItem& item : items) {
        QAction* action = miCommand_->addAction(QString::fromStdString(item.caption));
        action->setObjectName(QStringLiteral("miCommand") + QString::number(item.tag));
        action->setShortcut(
            QKeySequence(QString::fromStdString(item.shortcut), QKeySequence::PortableText));
        action->setData(item.tag);
        const std::string commandLine = item.commandLine;
        connect(action, &QAction::triggered, this,
                [this, commandLine] { workbench_->Programs().onCommandClick(commandLine); });
        action->setToolTip(QString::fromStdString(item.commandLine));
        action->setStatusTip(QString::fromStdString(item.commandLine));
    }
}

}  // namespace velko
