#include "command_table.h"

namespace velko {

namespace {

using H = Handler;
using E = EnabledWhen;
using S = ShortcutScope;

}  // namespace

const std::vector<CommandRow>& CommandTable() {
    static const std::vector<CommandRow> table = {
        // Project menu.
        {"miProjChange", "&Change …", "Ctrl+O", "document-open", "change project",
         H::miProjChangeClick, E::Always},
        {"miEditConfig", "&Edit config", "", "", "", H::miEditConfigClick, E::Always},
        {"miProjGen", "&Generate", "F5", "system-run", "generate", H::miGenerateClick, E::Always},
        {"miProjShow", "&Show", "F9", "web-browser", "show HTML", H::miProjShowClick,
         E::ProjectOpen},
        {"miProjTidyUp", "&Tidy up", "", "", "", H::miProjTidyUpClick, E::ProjectOpen},
        {"miProjExit", "E&xit", "", "application-exit", "", H::miProjExitClick, E::Always},
        // Editor menu.
        {"miEditSave", "&Save", "Ctrl+S", "document-save", "", H::miEditSaveClick, E::Always},
        {"miEditCut", "&Cut", "", "edit-cut", "cut", H::sbEditorCutClick, E::Always},
        {"miEditCopy", "C&opy", "", "edit-copy", "copy", H::sbEditorCopyClick, E::Always},
        {"miEditPaste", "&Paste", "", "edit-paste", "paste", H::sbEditorPasteClick, E::Always},
        {"miEditFind", "&Find …", "Ctrl+F", "edit-find", "search ...", H::sbEditorFindClick,
         E::Always},
        {"miEditFindNext", "Find &next", "Ctrl+L", "", "", H::miEditFindNextClick, E::Always},
        {"miEditReplace", "&Replace …", "Ctrl+H", "edit-find-replace", "replace ...",
         H::sbEditorReplaceClick, E::Always},
        {"miEditInsColor", "&Color …", "Shift+Alt+C", "color-select", "insert Color ...",
         H::sbEditorColorClick, E::Always},
        {"MenuItem6", "&Object", "Shift+Alt+O", "", "", H::sbEditorObjectClick, E::Always},
        {"miEditInsRef", "&Reference", "Shift+Alt+R", "insert-link",
         "internal link to page selected in project tree", H::sbEditorInternalLinkClick, E::Always},
        {"miEditFocusPrj", "Focus &Project", "F3", "", "", H::miEditFocusPrjClick, E::Always},
        // Help menu.
        {"miHelpReference", "&Reference (HML/CSS/…)", "Ctrl+F1", "", "", H::miHelpReferenceClick,
         E::Always},
        {"MenuItem1", "&Velko", "F1", "", "", H::miHelpVelkoClick, E::Always, S::Window, 0},
        {"MenuItem2", "&Project", "", "", "", H::miHelpVelkoClick, E::Always, S::Window, 1},
        {"MenuItem3", "&Usage", "", "", "", H::miHelpVelkoClick, E::Always, S::Window, 2},
        {"MenuItem4", "&Markdown", "", "", "", H::miHelpVelkoClick, E::Always, S::Window, 3},
        {"miHelpEditorKeys", "&Editor …", "Shift+F1", "input-keyboard", "",
         H::miHelpEditorKeysClick, E::Always},
        {"miHelpAbout", "&About …", "Ctrl+Shift+F1", "", "", H::miHelpAboutClick, E::Always},
        // Tree context menu: its shortcuts act while the tree has the focus.
        {"pmiProjectRename", "&Rename", "F2; R", "edit-rename", "rename", H::pmiProjectRenameClick,
         E::ProjectOpen, S::Tree},
        {"pmiProjectInsert", "Ins&ert", "E", "list-add", "insert", H::pmiProjectInsertClick,
         E::ProjectOpen, S::Tree},
        {"pmiProjectDelete", "&Delete", "D", "list-remove", "delete", H::pmiProjectDeleteClick,
         E::ProjectOpen, S::Tree},
        {"pmiProjectUp", "Move &up", "Q", "go-up", "up", H::pmiProjectUpClick, E::ProjectOpen,
         S::Tree},
        {"pmiProjectDown", "Move d&own", "A", "go-down", "down", H::pmiProjectDownClick,
         E::ProjectOpen, S::Tree},
        {"pmiProjectParent", "Move to &parent", "Y", "go-previous", "parent",
         H::pmiProjectParentClick, E::ProjectOpen, S::Tree},
        {"pmiProjectChild", "Move to &child", "X", "go-next", "child", H::pmiProjectChildClick,
         E::ProjectOpen, S::Tree},
        {"pmiProjectExpandAll", "Expand &all", "3", "", "", H::pmiProjectExpandAllClick,
         E::ProjectOpen, S::Tree},
        {"pmiProjectExpand", "E&xpand", "2", "", "", H::pmiProjectExpandClick, E::ProjectOpen,
         S::Tree},
        {"pmiProjectCollapse", "Co&llapse", "1", "", "", H::pmiProjectCollapseClick, E::ProjectOpen,
         S::Tree},
        // Editor context menu (entries of their own where the caption differs from the main
        // menu's).
        {"pmiEditorInsertColor", "Insert co&lor", "", "", "", H::sbEditorColorClick, E::Always},
        {"pmiEditorInsertImage", "Insert &object", "", "insert-image",
         "insert Object (Image,Table,…) ...", H::sbEditorObjectClick, E::Always},
        {"pmiEditorInsertRef", "Insert &reference", "", "", "", H::sbEditorInternalLinkClick,
         E::Always},
        {"pmiEditorInsertTab", "Insert &tab", "Ctrl+Tab", "", "", H::pmiEditorInsertTabClick,
         E::Always, S::Editor},
        {"pmiEditorHelpRef", "&Help reference", "", "", "", H::miHelpReferenceClick, E::Always},
        // Log context menu.
        {"pmiLogClear", "&Clear", "", "", "", H::pmiLogClearClick, E::Always},
        // Commands shown by a button only.
        {"sbEditorMore", "⇱", "", "", "show more options ...", H::sbEditorMoreClick, E::Always},
        {"sbEditorFindDirect", "Start search", "", "edit-find", "Start search",
         H::sbEditorFindDirectClick, E::Always},
        {"sbEditorReplaceList", "Start replace", "", "edit-find-replace", "Start replace",
         H::sbEditorReplaceListClick, E::Always},
        {"sbGenerateCancel", "Cancel Generate", "Esc", "process-stop",
         "stop Generate after the current page (Esc)", H::GenerateCancelClick, E::Generating},
    };
    return table;
}

const CommandRow* FindCommand(std::string_view name) {
    for (const CommandRow& row : CommandTable())
        if (name == row.name) return &row;
    return nullptr;
}

const std::vector<MenuItem>& MainMenu() {
    static const std::vector<MenuItem> menu = {
        Submenu("miProject", "&Project",
                {Entry("miProjChange"), Entry("miEditConfig"), Separator("miProjSep1"),
                 Entry("miProjGen"), Entry("miProjShow"), Entry("miProjTidyUp"),
                 Separator("miProjSep2"), Entry("miProjExit")}),
        Submenu("miEditor", "&Editor",
                {Entry("miEditSave"), Separator("miEditSep1"), Entry("miEditCut"),
                 Entry("miEditCopy"), Entry("miEditPaste"), Separator("miEditSep2"),
                 Entry("miEditFind"), Entry("miEditFindNext"), Entry("miEditReplace"),
                 Submenu("miEditInsert", "&Insert",
                         {Entry("miEditInsColor"), Entry("MenuItem6"), Entry("miEditInsRef")}),
                 Separator("miEditSep3"), Entry("miEditFocusPrj")}),
        // Filled with the user's commands each time a project is opened.
        Submenu("miCommand", "&Command", {}),
        Submenu("miHelp", "&Help",
                {Entry("miHelpReference"), Separator("miHelpSep1"),
                 Submenu("MenuItem5", "&Velko",
                         {Entry("MenuItem1"), Entry("MenuItem2"), Entry("MenuItem3"),
                          Entry("MenuItem4")}),
                 Entry("miHelpEditorKeys"), Separator("miHelpSep2"), Entry("miHelpAbout")}),
    };
    return menu;
}

const std::vector<MenuItem>& ProjectContextMenu() {
    static const std::vector<MenuItem> menu = {
        Entry("pmiProjectRename"),    Entry("pmiProjectInsert"), Entry("pmiProjectDelete"),
        Separator("pmiProjectSep1"),  Entry("pmiProjectUp"),     Entry("pmiProjectDown"),
        Entry("pmiProjectParent"),    Entry("pmiProjectChild"),  Separator("pmiProjectSep2"),
        Entry("pmiProjectExpandAll"), Entry("pmiProjectExpand"), Entry("pmiProjectCollapse"),
    };
    return menu;
}

const std::vector<MenuItem>& EditorContextMenu() {
    // The clipboard entries share the main menu's actions: same captions, same commands.
    static const std::vector<MenuItem> menu = {
        Entry("miEditCut"),          Entry("miEditCopy"),           Entry("miEditPaste"),
        Separator("pmiEditorSep1"),  Entry("pmiEditorInsertColor"), Entry("pmiEditorInsertImage"),
        Entry("pmiEditorInsertRef"), Entry("pmiEditorInsertTab"),   Separator("pmiEditorSep2"),
        Entry("pmiEditorHelpRef"),
    };
    return menu;
}

const std::vector<MenuItem>& LogContextMenu() {
    static const std::vector<MenuItem> menu = {Entry("pmiLogClear")};
    return menu;
}

const std::vector<ToolButtonItem>& ProjectToolButtons() {
    static const std::vector<ToolButtonItem> buttons = {
        {"sbProjectOpen", "miProjChange", 5},
        {"sbProjectGenerate", "miProjGen", 1},
        {"sbProjectShow", "miProjShow", 1},
        {"sbProjectRenameEntry", "pmiProjectRename", 9},
        {"sbProjectInsertEntry", "pmiProjectInsert", 3},
        {"sbProjectDeleteEntry", "pmiProjectDelete", 0},
        {"sbProjectEntryUp", "pmiProjectUp", 9},
        {"sbProjectEntryDown", "pmiProjectDown", 1},
        {"sbProjectEntryParent", "pmiProjectParent", 1},
        {"sbProjectEntryChild", "pmiProjectChild", 1},
    };
    return buttons;
}

const std::vector<ToolButtonItem>& EditorToolButtons() {
    static const std::vector<ToolButtonItem> buttons = {
        {"sbEditorMore", "sbEditorMore", 1},         {"sbEditorCut", "miEditCut", 13},
        {"sbEditorCopy", "miEditCopy", 0},           {"sbEditorPaste", "miEditPaste", 0},
        {"sbEditorFind", "miEditFind", 13},          {"sbEditorReplace", "miEditReplace", 1},
        {"sbEditorColor", "miEditInsColor", 17},     {"sbEditorObject", "pmiEditorInsertImage", 1},
        {"sbEditorInternalLink", "miEditInsRef", 1},
    };
    return buttons;
}

}  // namespace velko
