#pragma once

#include <string>
#include <vector>

namespace velko {

// One row of the page tree as the window shows it: the rows come in tree order (depth first,
// a node before its children), `depth` 0 for a top-level node. A node is identified by its
// 0-based index in this order; -1 means "no node".
struct TreeRow {
    int depth = 0;
    std::string text;
};

// One entry of the "&Command" menu.
struct CommandMenuItem {
    std::string caption;      // "&1 Caption"
    int tag = 0;              // n, numbered from 1
    std::string shortcut;     // "Shift+F2" for n = 1 ... "Shift+F12" for n = 11; empty when none
    std::string commandLine;  // kept with the entry (its hint text)
};

// Everything the workbench logic needs from the main window. TfrmMain implements it; tests use
// a plain fake. All texts are UTF-8 byte strings.
//
// Selection changes of the tree are reported to Workbench::tvProjectChange from the event loop
// (a queued connection), never from inside SelectNode or ShowTree, so that the handler runs
// after the command that changed the selection has returned.
class WorkbenchView {
  public:
    virtual ~WorkbenchView() = default;

    // Window.
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void Maximize() = 0;
    virtual void CloseWindow() = 0;  // closes the main window; its close event calls FormClose
    // Start-up layout: the editor tool strip folded to its button row (31 pixels, caption
    // "⇲") and the editor-log splitter moved by one pixel.
    virtual void FoldEditorTools() = 0;

    // Status bar sbVelko: panel 0 holds currentFile, panel 1 the latest message.
    virtual void SetPanelText(int panel, const std::string& text) = 0;
    virtual std::string PanelText(int panel) const = 0;

    // Log pane meLog and its switch cbLogEnable.
    virtual void AppendLogLine(const std::string& line) = 0;
    virtual std::string LogText() const = 0;  // the lines, each followed by LF
    virtual void ClearLog() = 0;
    virtual bool LogEnabled() const = 0;
    virtual void SetLogEnabled(bool enabled) = 0;  // also ticks or unticks cbLogEnable

    // Page tree tvProject: mirrors the rows given, fully expanded, with no node selected.
    virtual void ShowTree(const std::vector<TreeRow>& rows) = 0;
    virtual int SelectedNode() const = 0;    // tree-order index, -1 when none
    virtual void SelectNode(int index) = 0;  // -1 clears the selection

    // Editor seEditor. Text is the lines joined by LF (no final LF needed); setting it does not
    // change the modified flag. Caret line and column are 0-based.
    virtual std::string EditorText() const = 0;
    virtual void SetEditorText(const std::string& text) = 0;
    virtual bool EditorModified() const = 0;
    virtual void SetEditorModified(bool modified) = 0;
    virtual int CaretLine() const = 0;
    virtual int CaretColumn() const = 0;
    virtual void SetCaret(int line, int column) = 0;  // clamped by the editor
    // The three per-project options: show spaces and tabs, typed tabs become spaces, trailing
    // spaces are trimmed.
    virtual void SetEditorOptions(bool showSpecialChars, bool tabsToSpaces,
                                  bool trimTrailingSpaces) = 0;
    // The completion list in the autocomplete.list format: a token line, then "=" lines with the
    // replacement text, "|" marking where the caret is left.
    virtual void SetCompletionList(const std::vector<std::string>& lines) = 0;

    // Progress bar pbEditor.
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void SetProgressValue(int value) = 0;
    virtual void SetProgressTextVisible(bool visible) = 0;
    // Redraws the progress bar now (it may be called while events are not processed).
    virtual void RepaintProgress() = 0;

    // The "&Command" menu: replaces all entries.
    virtual void SetCommandMenu(const std::vector<CommandMenuItem>& items) = 0;

    // While suspended the tree and the editor do not repaint (Generate).
    virtual void SetRepaintSuspended(bool suspended) = 0;
    // Lets the event loop process pending events.
    virtual void ProcessEvents() = 0;

    // Keyboard focus.
    virtual void FocusEditor() = 0;
    virtual void FocusTree() = 0;
};

}  // namespace velko
