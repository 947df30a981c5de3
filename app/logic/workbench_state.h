#pragma once

// The workbench's state and the helpers its source files and command classes share. Not for the
// window.

#include <set>
#include <string>

#include "activity_log.h"
#include "name_value_list.h"
#include "page_tree.h"
#include "preferences.h"
#include "settings.h"
#include "tree_editor.h"

namespace velko {

struct WorkbenchState {
    WorkbenchState(LogView& logView, PageTreeObserver& treeView, StartEnvironment env)
        : environment(std::move(env)), treeEditor(tree, &treeView), log(&logView) {}

    StartEnvironment environment;
    WorkspaceSettings settings;
    std::string projectDir;  // without a final "/"
    NameValueList positionList;
    // The project directory whose position.list positionList was read from ("" before the
    // first project).
    std::string positionsDir;
    PageTree tree;
    // Every change of the tree goes through it, so the tree view follows row by row.
    TreeEditor treeEditor;
    bool projectOpen = false;
    PreferenceValues preferences;
    ActivityLog log;
    // Directories already named in the log for refusing temporary files (saved in place).
    std::set<std::string> inPlaceDirs;
};

// The working directory as the system reports it, without a final "/".
std::string WorkingDirectory();

// File bytes as editor text: the lines joined by LF, no final line end.
std::string ToEditorText(const std::string& bytes);
// Editor text as file bytes: every line followed by LF, the last one included.
std::string FromEditorText(const std::string& text);

// The decimal value of a stored caret coordinate; missing or non-numeric text gives 0.
int CaretValue(const std::string& text);

// "Shift+F2" for key code 113 ... "Shift+F24" for 135; "" for other codes.
std::string ShiftFunctionKey(int keyCode);

// The texts of a node and its ancestors from the top level down, joined by "/" ("" for none).
std::string NodePath(const PageTree& tree, NodeId node);

}  // namespace velko
