#pragma once

// The workbench's private state and the helpers its source files share. Not for the window.

#include <string>
#include <vector>

#include "activity_log.h"
#include "command_entries.h"
#include "name_value_list.h"
#include "page_tree.h"
#include "preferences.h"
#include "settings.h"
#include "workbench.h"

namespace velko {

// Mirrors the activity log into the window: status bar, log pane and its switch.
class ViewLogMirror : public LogView {
  public:
    explicit ViewLogMirror(WorkbenchView& view) : view_(view) {}
    void SetPanelText(int panel, const std::string& text) override {
        view_.SetPanelText(panel, text);
    }
    void AppendPaneLine(const std::string& line) override { view_.AppendLogLine(line); }
    void ClearPane() override { view_.ClearLog(); }
    void SetPaneEnabled(bool enabled) override { view_.SetLogEnabled(enabled); }

  private:
    WorkbenchView& view_;
};

struct Workbench::State {
    explicit State(WorkbenchView& view, StartEnvironment env)
        : environment(std::move(env)), mirror(view), log(&mirror) {}

    StartEnvironment environment;
    WorkspaceSettings settings;
    NameValueList positionList;
    // The project directory whose position.list positionList was read from ("" before the
    // first project).
    std::string positionsDir;
    PageTree tree;
    PreferenceValues preferences;
    ViewLogMirror mirror;
    ActivityLog log;
    bool generating = false;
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

// The tree in the rows the window shows, and the conversion between a row index and a node.
std::vector<TreeRow> TreeRows(const PageTree& tree);
NodeId NodeAtRow(const PageTree& tree, int row);

// The texts of a node and its ancestors from the top level down, joined by "/" ("" for none).
std::string NodePath(const PageTree& tree, NodeId node);

}  // namespace velko
