#pragma once

// The workbench's state and the helpers its source files and command classes share. Not for the
// window.

#include <set>
#include <string>

#include "activity_log.h"
#include "command_parts.h"
#include "editor_texts.h"
#include "name_value_list.h"
#include "page_tree.h"
#include "preferences.h"
#include "settings.h"
#include "tree_editor.h"

namespace velko {

struct WorkbenchState {
    WorkbenchState(LogView& logView, PageTreeObserver& treeView, StartEnvironment env)
        : environment(std::move(env)), treeEditor(project.tree, &treeView), log(&logView) {}

    StartEnvironment environment;
    WorkspaceSettings settings;
    // The project directory (without a final "/"), its tree, whether it is open, its
    // preferences.
    ProjectData project;
    NameValueList positionList;
    // The project directory whose position.list positionList was read from ("" before the
    // first project).
    std::string positionsDir;
    // Every change of the tree goes through it, so the tree view follows row by row.
    TreeEditor treeEditor;
    ActivityLog log;
    // The file in the editor; status panel 0 shows it.
    std::string currentFile{ActivityLog::kNoFile};
    // Directories already named in the log for refusing temporary files (saved in place).
    std::set<std::string> inPlaceDirs;
};

// The working directory as the system reports it, without a final "/".
std::string WorkingDirectory();

// The decimal value of a stored caret coordinate; missing or non-numeric text gives 0.
int CaretValue(const std::string& text);

// "Shift+F2" for key code 113 ... "Shift+F24" for 135; "" for other codes.
std::string ShiftFunctionKey(int keyCode);

}  // namespace velko
