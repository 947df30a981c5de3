/*
 * Holds the window's commands and menus as two static tables and derives from them what the menus
 * and tool strips show. The placements of a row name the menus and strips it appears in; MenuItems
 * and ToolButtons pick rows by such a name and keep the table's order, so moving a row moves its
 * entry and its button. MenuItems follows the parent names in Menus() to nest submenus. A command
 * runs through its row's function pointer, which is given the window and reaches the owner of the
 * method from there. The tables and the four menus are built on first use and do not change
 * afterwards.
 */
#include "command_table.h"

#include <algorithm>
#include <type_traits>

#include "editor_commands.h"
#include "generate_command.h"
#include "main_window.h"
#include "program_commands.h"
#include "project_commands.h"
#include "tree_commands.h"

namespace velko {

namespace {

using E = EnabledWhen;
using S = ShortcutScope;

// The part of the window that owns a command's method: one of the workbench's command classes,
// the workbench itself or the window.
template <typename Owner>
Owner& PartOf(TfrmMain& window) {
    // The chain below is resolved at compile time, so one return remains for each Owner. With a
    // plain `if` the other branches would be compiled as well, and their types do not convert to
    // Owner&.
    Workbench& wb = window.workbench();
    if constexpr (std::is_same_v<Owner, ProjectCommands>) {
        return wb.Project();
    } else if constexpr (std::is_same_v<Owner, GenerateCommand>) {
        return wb.Generate();
    } else if constexpr (std::is_same_v<Owner, TreeCommands>) {
        return wb.TreeCmds();
    } else if constexpr (std::is_same_v<Owner, EditorCommands>) {
        return wb.Editor();
    } else if constexpr (std::is_same_v<Owner, ProgramCommands>) {
        return wb.Programs();
    } else if constexpr (std::is_same_v<Owner, Workbench>) {
        return wb;
    } else {
        // The condition depends on Owner, so it is checked only when this branch is instantiated.
        // A row that names a method of some other class stops the build here; a new command class
        // needs its own branch above.
        static_assert(std::is_same_v<Owner, TfrmMain>, "a command's method has no owner here");
        return window;
    }
}

// Takes the class out of a pointer-to-member type. The general template has no body, so a row's
// method must match the form below: no parameters, void result, not const. The class found is the
// one that declares the method, so an inherited method named through a derived class gives the
// base class to PartOf.
template <typename Method>
struct MethodOwner;
template <typename Owner>
struct MethodOwner<void (Owner::*)()> {
    using type = Owner;
};

// The run of a row: the named method, called on the part that owns it.
template <auto method>
void Run(TfrmMain& window, const CommandRow&) {
    using Owner = typename MethodOwner<decltype(method)>::type;
    (PartOf<Owner>(window).*method)();
}

// The help pages of the Velko submenu, one per row tag.
void HelpVelko(TfrmMain& window, const CommandRow& row) {
    // The four help rows share this function, and the tag is what tells them apart: MenuItem3
    // passes 2.
    window.workbench().Programs().miHelpVelkoClick(row.tag);
}

// The placements of a row.
template <typename... Places>
std::vector<Placement> At(Places... places) {
    // Each argument is one Placement from In, AfterSeparator or Button, so a single row can stand
    // in several menus and strips at once.
    return {places...};
}

// The strip names used in the rows' Button placements; ToolButtons compares them as text.
constexpr const char* P = kProjectStrip;
constexpr const char* Ed = kEditorStrip;

}  // namespace

// The values of a row follow the order of CommandRow's fields. Scope and tag come last and may be
// left out, which gives Window and 0; a row that sets a tag has to spell out its scope first, as
// the help rows do. The order of the rows is part of the result: it orders the entries of each
// menu and the buttons of each strip, and it decides where a submenu lands.
const std::vector<CommandRow>& CommandTable() {
    // Filled on the first call and const from then on, so pointers and references to its rows stay
    // valid between calls.
    static const std::vector<CommandRow> table = {
        // Project menu.
        {"miProjChange", "&Change …", "Ctrl+O", "document-open", "change project",
         Run<&ProjectCommands::miProjChangeClick>, E::Always,
         At(In("miProject"), Button(P, "sbProjectOpen", 5))},
        {"miEditConfig", "&Edit config", "", "", "", Run<&ProjectCommands::miEditConfigClick>,
         E::Always, At(In("miProject"))},
        {"miProjGen", "&Generate", "F5", "system-run", "generate",
         Run<&GenerateCommand::miGenerateClick>, E::Always,
         At(AfterSeparator("miProject", "miProjSep1"), Button(P, "sbProjectGenerate", 1))},
        {"miProjShow", "&Show", "F9", "web-browser", "show HTML",
         Run<&TreeCommands::miProjShowClick>, E::ProjectOpen,
         At(In("miProject"), Button(P, "sbProjectShow", 1))},
        {"miProjPreview", "Pre&view", "Ctrl+F9", "", "", Run<&TfrmMain::miProjPreviewClick>,
         E::Always, At(In("miProject"))},
        {"miProjTidyUp", "&Tidy up", "", "", "", Run<&TreeCommands::miProjTidyUpClick>,
         E::ProjectOpen, At(In("miProject"))},
        {"miProjExit", "E&xit", "", "application-exit", "", Run<&TreeCommands::miProjExitClick>,
         E::Always, At(AfterSeparator("miProject", "miProjSep2"))},
        // Editor menu, the editor's tool strip and the clipboard entries of its context menu.
        {"sbEditorMore", "⇱", "", "", "show more options ...", Run<&TfrmMain::sbEditorMoreClick>,
         E::Always, At(Button(Ed, "sbEditorMore", 1))},
        {"miEditSave", "&Save", "Ctrl+S", "document-save", "", Run<&TfrmMain::miEditSaveClick>,
         E::Always, At(In("miEditor"))},
        {"miEditCut", "&Cut", "", "edit-cut", "cut", Run<&EditorCommands::sbEditorCutClick>,
         E::Always,
         At(AfterSeparator("miEditor", "miEditSep1"), In("pmEditor"),
            Button(Ed, "sbEditorCut", 13))},
        {"miEditCopy", "C&opy", "", "edit-copy", "copy", Run<&EditorCommands::sbEditorCopyClick>,
         E::Always, At(In("miEditor"), In("pmEditor"), Button(Ed, "sbEditorCopy", 0))},
        {"miEditPaste", "&Paste", "", "edit-paste", "paste",
         Run<&EditorCommands::sbEditorPasteClick>, E::Always,
         At(In("miEditor"), In("pmEditor"), Button(Ed, "sbEditorPaste", 0))},
        {"miEditFind", "&Find …", "Ctrl+F", "edit-find", "search ...",
         Run<&EditorCommands::sbEditorFindClick>, E::Always,
         At(AfterSeparator("miEditor", "miEditSep2"), Button(Ed, "sbEditorFind", 13))},
        {"miEditFindNext", "Find &next", "Ctrl+L", "", "",
         Run<&EditorCommands::miEditFindNextClick>, E::Always, At(In("miEditor"))},
        {"miEditReplace", "&Replace …", "Ctrl+H", "edit-find-replace", "replace ...",
         Run<&EditorCommands::sbEditorReplaceClick>, E::Always,
         At(In("miEditor"), Button(Ed, "sbEditorReplace", 1))},
        {"miEditInsColor", "&Color …", "Shift+Alt+C", "color-select", "insert Color ...",
         Run<&EditorCommands::sbEditorColorClick>, E::Always,
         At(In("miEditInsert"), Button(Ed, "sbEditorColor", 17))},
        {"MenuItem6", "&Object", "Shift+Alt+O", "", "", Run<&EditorCommands::sbEditorObjectClick>,
         E::Always, At(In("miEditInsert"))},
        // The editor's context menu has entries of its own where the caption differs from the
        // main menu's.
        {"pmiEditorInsertColor", "Insert co&lor", "", "", "",
         Run<&EditorCommands::sbEditorColorClick>, E::Always,
         At(AfterSeparator("pmEditor", "pmiEditorSep1"))},
        {"pmiEditorInsertImage", "Insert &object", "", "insert-image",
         "insert Object (Image,Table,…) ...", Run<&EditorCommands::sbEditorObjectClick>, E::Always,
         At(In("pmEditor"), Button(Ed, "sbEditorObject", 1))},
        {"miEditInsRef", "&Reference", "Shift+Alt+R", "insert-link",
         "internal link to page selected in project tree",
         Run<&EditorCommands::sbEditorInternalLinkClick>, E::Always,
         At(In("miEditInsert"), Button(Ed, "sbEditorInternalLink", 1))},
        {"pmiEditorInsertRef", "Insert &reference", "", "", "",
         Run<&EditorCommands::sbEditorInternalLinkClick>, E::Always, At(In("pmEditor"))},
        {"pmiEditorInsertTab", "Insert &tab", "Ctrl+Tab", "", "",
         Run<&TfrmMain::pmiEditorInsertTabClick>, E::Always, At(In("pmEditor")), S::Editor},
        {"pmiEditorHelpRef", "&Help reference", "", "", "",
         Run<&ProgramCommands::miHelpReferenceClick>, E::Always,
         At(AfterSeparator("pmEditor", "pmiEditorSep2"))},
        {"miEditFocusPrj", "Focus &Project", "F3", "", "", Run<&TfrmMain::miEditFocusPrjClick>,
         E::Always, At(AfterSeparator("miEditor", "miEditSep3"))},
        // Help menu.
        {"miHelpReference", "&Reference (HML/CSS/…)", "Ctrl+F1", "", "",
         Run<&ProgramCommands::miHelpReferenceClick>, E::Always, At(In("miHelp"))},
        {"MenuItem1", "&Velko", "F1", "", "", HelpVelko, E::Always, At(In("MenuItem5")), S::Window,
         0},
        {"MenuItem2", "&Project", "", "", "", HelpVelko, E::Always, At(In("MenuItem5")), S::Window,
         1},
        {"MenuItem3", "&Usage", "", "", "", HelpVelko, E::Always, At(In("MenuItem5")), S::Window,
         2},
        {"MenuItem4", "&Markdown", "", "", "", HelpVelko, E::Always, At(In("MenuItem5")), S::Window,
         3},
        {"miHelpEditorKeys", "&Editor …", "Shift+F1", "input-keyboard", "",
         Run<&ProgramCommands::miHelpEditorKeysClick>, E::Always, At(In("miHelp"))},
        {"miHelpAbout", "&About …", "Ctrl+Shift+F1", "", "",
         Run<&ProgramCommands::miHelpAboutClick>, E::Always,
         At(AfterSeparator("miHelp", "miHelpSep2"))},
        // Tree context menu: its shortcuts act while the tree has the focus.
        {"pmiProjectRename", "&Rename", "F2; R", "edit-rename", "rename",
         Run<&TreeCommands::pmiProjectRenameClick>, E::ProjectOpen,
         At(In("pmProject"), Button(P, "sbProjectRenameEntry", 9)), S::Tree},
        {"pmiProjectInsert", "Ins&ert", "E", "list-add", "insert",
         Run<&TreeCommands::pmiProjectInsertClick>, E::ProjectOpen,
         At(In("pmProject"), Button(P, "sbProjectInsertEntry", 3)), S::Tree},
        {"pmiProjectDelete", "&Delete", "D", "list-remove", "delete",
         Run<&TreeCommands::pmiProjectDeleteClick>, E::ProjectOpen,
         At(In("pmProject"), Button(P, "sbProjectDeleteEntry", 0)), S::Tree},
        {"pmiProjectUp", "Move &up", "Q", "go-up", "up", Run<&TreeCommands::pmiProjectUpClick>,
         E::ProjectOpen,
         At(AfterSeparator("pmProject", "pmiProjectSep1"), Button(P, "sbProjectEntryUp", 9)),
         S::Tree},
        {"pmiProjectDown", "Move d&own", "A", "go-down", "down",
         Run<&TreeCommands::pmiProjectDownClick>, E::ProjectOpen,
         At(In("pmProject"), Button(P, "sbProjectEntryDown", 1)), S::Tree},
        {"pmiProjectParent", "Move to &parent", "Y", "go-previous", "parent",
         Run<&TreeCommands::pmiProjectParentClick>, E::ProjectOpen,
         At(In("pmProject"), Button(P, "sbProjectEntryParent", 1)), S::Tree},
        {"pmiProjectChild", "Move to &child", "X", "go-next", "child",
         Run<&TreeCommands::pmiProjectChildClick>, E::ProjectOpen,
         At(In("pmProject"), Button(P, "sbProjectEntryChild", 1)), S::Tree},
        {"pmiProjectExpandAll", "Expand &all", "3", "", "",
         Run<&TreeCommands::pmiProjectExpandAllClick>, E::ProjectOpen,
         At(AfterSeparator("pmProject", "pmiProjectSep2")), S::Tree},
        {"pmiProjectExpand", "E&xpand", "2", "", "", Run<&TreeCommands::pmiProjectExpandClick>,
         E::ProjectOpen, At(In("pmProject")), S::Tree},
        {"pmiProjectCollapse", "Co&llapse", "1", "", "",
         Run<&TreeCommands::pmiProjectCollapseClick>, E::ProjectOpen, At(In("pmProject")), S::Tree},
        // Log context menu.
        {"pmiLogClear", "&Clear", "", "", "", Run<&Workbench::pmiLogClearClick>, E::Always,
         At(In("pmLog"))},
        // Buttons of their own beside the search box, the replace list and the progress bar.
        {"sbEditorFindDirect", "Start search", "", "edit-find", "Start search",
         Run<&EditorCommands::sbEditorFindDirectClick>, E::Always,
         At(Button("gbEditorSearch", "sbEditorFindDirect", 0))},
        {"sbEditorReplaceList", "Start replace", "", "edit-find-replace", "Start replace",
         Run<&EditorCommands::sbEditorReplaceListClick>, E::Always,
         At(Button("gbEditorReplaceList", "sbEditorReplaceList", 0))},
        {"sbGenerateCancel", "Cancel Generate", "Esc", "process-stop",
         "stop Generate after the current page (Esc)", Run<&GenerateCommand::CancelClick>,
         E::Generating, At(Button("pnlEditor", "sbGenerateCancel", 0))},
    };
    return table;
}

// Compares the names as text and returns the first match, so a second row of the same name would
// never be found. The pointer leads into the static table and must not be deleted.
const CommandRow* FindCommand(std::string_view name) {
    for (const CommandRow& row : CommandTable())
        if (name == row.name) return &row;
    return nullptr;
}

// The menus and the parent each one hangs in. The order counts for the top-level menus, which
// MainMenu takes as they stand here; the place of a submenu comes from the command rows instead.
// The parents must not form a circle, because ChildHolding climbs them until it meets a name that
// is no menu of this list, such as mmVelko.
const std::vector<MenuDef>& Menus() {
    // The optional fourth value is the separator line shown above a submenu. No command row is
    // placed in miCommand, so its item list comes out empty.
    static const std::vector<MenuDef> menus = {
        {"miProject", "&Project", "mmVelko"},
        {"miEditor", "&Editor", "mmVelko"},
        {"miEditInsert", "&Insert", "miEditor"},
        // Filled with the user's commands each time a project is opened.
        {"miCommand", "&Command", "mmVelko"},
        {"miHelp", "&Help", "mmVelko"},
        {"MenuItem5", "&Velko", "miHelp", "miHelpSep1"},
        {"pmProject", "", ""},
        {"pmEditor", "", ""},
        {"pmLog", "", ""},
    };
    return menus;
}

namespace {

// A null result is normal here: mmVelko has no entry of its own, and that is how ChildHolding
// notices that it has climbed past the top.
const MenuDef* FindMenu(std::string_view name) {
    for (const MenuDef& menu : Menus())
        if (name == menu.name) return &menu;
    return nullptr;
}

// The child of `menu` that holds `inner` (itself, or a submenu above it); nullptr for none.
const MenuDef* ChildHolding(std::string_view menu, std::string_view inner) {
    // Climbs from `inner` one parent at a time. For miEditor and miEditInsert the first step
    // already matches. For miHelp and miEditInsert it goes over miEditInsert and miEditor to
    // mmVelko, finds no such menu and gives up.
    for (const MenuDef* def = FindMenu(inner); def != nullptr; def = FindMenu(def->parent))
        if (menu == def->parent) return def;
    return nullptr;
}

}  // namespace

// Goes through the table once. A placement in this menu becomes an entry; a placement further down
// brings in the submenu that leads to it, at the point of the first such row. In miEditor the
// Insert submenu therefore follows miEditReplace, because miEditInsColor is the first row placed
// in miEditInsert, and miEditFocusPrj comes after it.
std::vector<MenuItem> MenuItems(std::string_view menu) {
    std::vector<MenuItem> items;
    // Several rows lead to the same submenu, but it may appear only once. The views point to names
    // in the static menu table, so they stay valid throughout.
    std::vector<std::string_view> submenusShown;
    for (const CommandRow& row : CommandTable()) {
        for (const Placement& place : row.placements) {
            // A button's `where` names a tool strip, which ToolButtons deals with.
            if (place.button != nullptr) continue;
            if (menu == place.where) {
                // The line goes in ahead of the entry so that it is drawn above it. It belongs to
                // the placement and not to the row: miEditCut has a line above it in miEditor but
                // none in pmEditor.
                if (place.separatorBefore != nullptr)
                    items.push_back({MenuItem::Separator, place.separatorBefore});
                // An entry carries just the row's name; caption, keys and icon are in the row that
                // FindCommand returns for it.
                items.push_back({MenuItem::Entry, row.name});
                continue;
            }
            // The row stands in another menu. What counts is the direct child of this menu on the
            // way there, since the recursion below adds the deeper levels.
            const MenuDef* child = ChildHolding(menu, place.where);
            // Either the other menu does not lie below this one, or an earlier row has already
            // brought its submenu in.
            if (child == nullptr || std::find(submenusShown.begin(), submenusShown.end(),
                                              child->name) != submenusShown.end())
                continue;
            submenusShown.push_back(child->name);
            // MenuItem5 has miHelpSep1, so in miHelp the line falls between miHelpReference and
            // the Velko submenu.
            if (child->separatorBefore != nullptr)
                items.push_back({MenuItem::Separator, child->separatorBefore});
            // The call scans the whole table again for the child. It goes one level down each
            // time, so it ends as long as the parents form no circle.
            items.push_back(
                {MenuItem::Submenu, child->name, child->caption, MenuItems(child->name)});
        }
    }
    return items;
}

// One submenu for each menu whose parent is mmVelko, in the order of Menus(): miProject, miEditor,
// miCommand, miHelp. Unlike a nested submenu, a top-level menu is listed even when no row is
// placed in it, and that is how miCommand gets its item.
const std::vector<MenuItem>& MainMenu() {
    // The lambda runs once, when the static is initialized on the first call.
    static const std::vector<MenuItem> menu = [] {
        std::vector<MenuItem> top;
        for (const MenuDef& def : Menus())
            if (std::string_view(def.parent) == "mmVelko")
                top.push_back({MenuItem::Submenu, def.name, def.caption, MenuItems(def.name)});
        return top;
    }();
    return menu;
}

// Worked out on the first call and returned by reference afterwards, like the two menus below. Its
// lines stand above pmiProjectUp and pmiProjectExpandAll.
const std::vector<MenuItem>& ProjectContextMenu() {
    static const std::vector<MenuItem> menu = MenuItems("pmProject");
    return menu;
}

// Mixes rows shared with the main menu (cut, copy, paste) with rows placed only here, in table
// order.
const std::vector<MenuItem>& EditorContextMenu() {
    static const std::vector<MenuItem> menu = MenuItems("pmEditor");
    return menu;
}

// Has a single entry, pmiLogClear.
const std::vector<MenuItem>& LogContextMenu() {
    static const std::vector<MenuItem> menu = MenuItems("pmLog");
    return menu;
}

// The buttons of one strip in row order, collected anew on each call; a name that no button
// placement uses gives an empty list. The name may also be another container: gbEditorSearch
// yields just sbEditorFindDirect. A button's name can differ from its command's, as sbProjectOpen
// shows miProjChange, so both are returned.
std::vector<ToolButtonItem> ToolButtons(std::string_view strip) {
    std::vector<ToolButtonItem> buttons;
    for (const CommandRow& row : CommandTable())
        for (const Placement& place : row.placements)
            if (place.button != nullptr && strip == place.where)
                buttons.push_back({place.button, row.name, place.gapBefore});
    return buttons;
}

}  // namespace velko
