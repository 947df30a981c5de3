#pragma once

#include <string_view>
#include <vector>

namespace velko {

class TfrmMain;
struct CommandRow;

// The code a command runs: a method of one of the workbench's command classes or of the window,
// named in the row itself (the help rows read their tag).
using CommandRun = void (*)(TfrmMain& window, const CommandRow& row);

// When a command is enabled.
enum class EnabledWhen {
    Always,
    ProjectOpen,  // a project is open
    Generating,   // only while Generate runs
};

// Where a command's shortcut acts.
enum class ShortcutScope { Window, Tree, Editor };

// One place that shows a command: an entry of a menu (a separator line of its own name before it
// when `separatorBefore` is set) or a button of a tool strip. Within a menu or a strip the
// entries stand in the order of their rows in the table.
struct Placement {
    const char* where;                      // the menu's or the tool strip's object name
    const char* separatorBefore = nullptr;  // menus: the separator line before the entry
    const char* button = nullptr;           // tool strips: the button's object name
    int gapBefore = 0;                      // tool strips: pixels left free before the button
};
inline Placement In(const char* menu) {
    return {menu};
}
inline Placement AfterSeparator(const char* menu, const char* separator) {
    return {menu, separator};
}
inline Placement Button(const char* strip, const char* name, int gapBefore) {
    return {strip, nullptr, name, gapBefore};
}

// One command of the window: one QAction, shared by the menu entries and tool buttons that
// show it. A new command is one row plus the method it runs.
struct CommandRow {
    const char* name;     // object name of the action: the menu entry's (or button's) name
    const char* caption;  // menu text with its "&" accelerator
    const char* keys;     // shortcuts in portable text, several separated by "; "; "" none
    const char* icon;     // icon-theme name (a bundled icon of that name is the fallback); ""
    const char* toolTip;  // the tip of the tool button that shows the command; "" none
    CommandRun run;
    EnabledWhen enabled;
    std::vector<Placement> placements;
    ShortcutScope scope = ShortcutScope::Window;
    int tag = 0;
};

const std::vector<CommandRow>& CommandTable();
// The row of that action name; nullptr when there is none.
const CommandRow* FindCommand(std::string_view name);

// A menu of the window: the main menu's top-level menus (parent "mmVelko", in their order),
// submenus (shown in their parent where their first entry falls, after their separator line)
// and the context menus (no parent).
struct MenuDef {
    const char* name;
    const char* caption;
    const char* parent;
    const char* separatorBefore = nullptr;
};
const std::vector<MenuDef>& Menus();

// The tool strips of the window, by object name.
inline constexpr const char* kProjectStrip = "pnlProjectIcons";
inline constexpr const char* kEditorStrip = "pnlEditorIcons";

// One item of a menu: an entry (the name of a command row), a separator line or a submenu.
struct MenuItem {
    enum Kind { Entry, Separator, Submenu } kind;
    const char* name;          // the row's name, or the separator's or submenu's object name
    const char* caption = "";  // a submenu's caption
    std::vector<MenuItem> items = {};  // a submenu's items
};

// The items of one menu as the rows' placements make it.
std::vector<MenuItem> MenuItems(std::string_view menu);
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
std::vector<ToolButtonItem> ToolButtons(std::string_view strip);

}  // namespace velko
