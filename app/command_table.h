#pragma once

#include <string_view>
#include <vector>

namespace velko {

// The handlers the window's commands run. The window binds every one of them to its code in one
// place (TfrmMain::BindHandlers); a row whose handler is not bound stops the program at
// start-up.
enum class Handler {
    miProjChangeClick,
    miEditConfigClick,
    miGenerateClick,
    GenerateCancelClick,
    miProjShowClick,
    miProjTidyUpClick,
    miProjExitClick,
    miEditSaveClick,
    sbEditorCutClick,
    sbEditorCopyClick,
    sbEditorPasteClick,
    sbEditorFindClick,
    miEditFindNextClick,
    sbEditorReplaceClick,
    sbEditorColorClick,
    sbEditorObjectClick,
    sbEditorInternalLinkClick,
    miEditFocusPrjClick,
    miHelpReferenceClick,
    miHelpVelkoClick,
    miHelpEditorKeysClick,
    miHelpAboutClick,
    pmiProjectRenameClick,
    pmiProjectInsertClick,
    pmiProjectDeleteClick,
    pmiProjectUpClick,
    pmiProjectDownClick,
    pmiProjectParentClick,
    pmiProjectChildClick,
    pmiProjectExpandAllClick,
    pmiProjectExpandClick,
    pmiProjectCollapseClick,
    pmiEditorInsertTabClick,
    pmiLogClearClick,
    sbEditorMoreClick,
    sbEditorFindDirectClick,
    sbEditorReplaceListClick,
    kCount
};

// When a command is enabled.
enum class EnabledWhen {
    Always,
    ProjectOpen,      // a project is open
    NodeSelected,     // a node of the tree is selected
    EditorSelection,  // text is selected in the editor
    Generating,       // only while Generate runs
};

// Where a command's shortcut acts.
enum class ShortcutScope { Window, Tree, Editor };

// One command of the window: one QAction, shared by the menu entries and tool buttons that
// show it.
struct CommandRow {
    const char* name;     // object name of the action: the menu entry's (or button's) name
    const char* caption;  // menu text with its "&" accelerator
    const char* keys;     // shortcuts in portable text, several separated by "; "; "" none
    const char* icon;     // icon-theme name (a bundled icon of that name is the fallback); ""
    const char* toolTip;  // the tip of the tool button that shows the command; "" none
    Handler handler;
    EnabledWhen enabled;
    ShortcutScope scope = ShortcutScope::Window;
    int tag = 0;
};

const std::vector<CommandRow>& CommandTable();
// The row of that action name; nullptr when there is none.
const CommandRow* FindCommand(std::string_view name);

// One item of a menu: an entry (the name of a command row), a separator line or a submenu.
struct MenuItem {
    enum Kind { Entry, Separator, Submenu } kind;
    const char* name;          // the row's name, or the separator's or submenu's object name
    const char* caption = "";  // a submenu's caption
    std::vector<MenuItem> items = {};  // a submenu's items
};
inline MenuItem Entry(const char* name) {
    return {MenuItem::Entry, name};
}
inline MenuItem Separator(const char* name) {
    return {MenuItem::Separator, name};
}
inline MenuItem Submenu(const char* name, const char* caption, std::vector<MenuItem> items) {
    return {MenuItem::Submenu, name, caption, std::move(items)};
}

// The main menu mmVelko (its top-level items are submenus) and the three context menus.
const std::vector<MenuItem>& MainMenu();
const std::vector<MenuItem>& ProjectContextMenu();
const std::vector<MenuItem>& EditorContextMenu();
const std::vector<MenuItem>& LogContextMenu();

// A tool button showing a command: its object name, the command row it shows, and the space
// left free before it in its strip (pixels).
struct ToolButtonItem {
    const char* name;
    const char* command;
    int gapBefore;
};
const std::vector<ToolButtonItem>& ProjectToolButtons();
const std::vector<ToolButtonItem>& EditorToolButtons();

}  // namespace velko
