#pragma once

// The narrow views through which the workbench logic shows its state. The widgets implement
// them (the main window, the editor, the tree); tests use recording fakes. All texts are UTF-8
// byte strings; file texts are bytes as they are on disk.

#include <functional>
#include <string>
#include <vector>

#include "activity_log.h"
#include "tree_view.h"

namespace velko {

// One entry of the "&Command" menu.
struct CommandMenuItem {
    std::string caption;      // "&1 Caption"
    int tag = 0;              // n, numbered from 1
    std::string shortcut;     // "Shift+F2" for n = 1 ... "Shift+F12" for n = 11; empty when none
    std::string commandLine;  // kept with the entry (its hint text)
};

// The main window as a whole: caption, state, the "&Command" menu and its timer.
class WindowView {
  public:
    virtual ~WindowView() = default;
    virtual void SetCaption(const std::string& caption) = 0;
    virtual void Maximize() = 0;
    virtual void CloseWindow() = 0;  // its close event calls Workbench::FormClose
    // Start-up layout: the editor tool strip folded to its button row and the editor-log
    // splitter moved by one pixel.
    virtual void FoldEditorTools() = 0;
    // Replaces all entries of the "&Command" menu.
    virtual void SetCommandMenu(const std::vector<CommandMenuItem>& items) = 0;
    // What enables the commands changed (a project opened, Generate started or ended): the
    // window enables its actions again from the workbench's state.
    virtual void CommandStateChanged() = 0;
    // Calls `tick` on the GUI thread about every `intervalMs` until StopTicker; one ticker at a
    // time. Long work reports to the window through it instead of running the event loop.
    virtual void StartTicker(int intervalMs, std::function<void()> tick) = 0;
    virtual void StopTicker() = 0;
    // Long work that must run on the GUI thread (the search over all pages, which opens page
    // after page in the editor) goes between BeginLongWork and EndLongWork, in steps run by the
    // ticker, so the window repaints between them. Meanwhile the window shows the busy cursor,
    // takes no command and keeps all other input back; LongWorkCancelled answers true once Esc
    // was pressed.
    virtual void BeginLongWork() = 0;
    virtual bool LongWorkCancelled() = 0;
    virtual void EndLongWork() = 0;
};

// The progress bar pbEditor (and the cancel button beside it).
class ProgressView {
  public:
    virtual ~ProgressView() = default;
    // Generate starts: the bar shows its text and the cancel button appears.
    virtual void StartProgress() = 0;
    virtual void SetProgress(int position, int maximum) = 0;
    // Generate ended: the bar back to 0 with its text hidden, the cancel button gone.
    virtual void EndProgress() = 0;
};

// Search options of the editor's find and replace.
struct SearchOptions {
    bool forward = true;
    bool matchCase = false;
    bool wholeWords = false;
    bool fromStart = false;  // the entire scope instead of from the caret
};

// One key binding of the editor as the editor-keys help lists it: the command name ("ecCopy";
// the macro recorder's two bindings show their numbers "20000" and "20001"), the key's text
// ("Ctrl+C") and the text of a second key of a two-stroke binding (usually empty).
struct KeyBindingText {
    std::string command;
    std::string keys;
    std::string secondKeys;
};

// The editor seEditor. Text is the file's bytes with the lines joined by LF (no final LF);
// setting it keeps the modified flag as it was. Lines and columns are 0-based; columns count
// bytes. Positions are byte offsets into the text.
class EditorView {
  public:
    virtual ~EditorView() = default;
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& bytes) = 0;
    virtual bool Modified() const = 0;
    virtual void SetModified(bool modified) = 0;
    virtual int CaretLine() const = 0;
    virtual int CaretColumn() const = 0;
    virtual void SetCaret(int line, int column) = 0;  // clamped by the editor
    // The three per-project options: show spaces and tabs, typed tabs become spaces, trailing
    // spaces of changed lines are trimmed.
    virtual void SetOptions(bool showSpecialChars, bool tabsToSpaces, bool trimTrailingSpaces) = 0;
    // The completion list in the autocomplete.list format.
    virtual void SetCompletionList(const std::vector<std::string>& lines) = 0;
    virtual void FocusEditor() = 0;

    // For the editor commands: the selection, inserting at the caret, searching.
    virtual std::string SelectedText() const = 0;
    // Replaces the selection, or inserts at the caret when nothing is selected.
    virtual void ReplaceSelection(const std::string& bytes) = 0;
    // The clipboard: cut or copy the selection, paste at the caret (over the selection).
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    // The word at the caret ("" when the caret is not in or beside a word).
    virtual std::string WordAtCaret() const = 0;
    // Selects the next match of `text`, searching from the selection (behind it forwards, before
    // it backwards) or from the start or end of the text with `fromStart`; false when there is
    // none. An empty text never matches.
    virtual bool Find(const std::string& text, const SearchOptions& options) = 0;
    // Replaces the next match of `find` by `replacement`, or with `all` every match from where
    // the search starts to the end (the start backwards), as one undo step; how many were
    // replaced. The caret ends behind the last replacement.
    virtual int Replace(const std::string& find, const std::string& replacement,
                        const SearchOptions& options, bool all) = 0;
    // Marks every match of `text` in the text; returns how many. An empty text clears the marks.
    virtual int HighlightAll(const std::string& text, const SearchOptions& options) = 0;
    // Changes between Begin and End undo as one step.
    virtual void BeginUndoGroup() = 0;
    virtual void EndUndoGroup() = 0;
    // The text position nearest to the point (x, y) of the editor's area.
    virtual int PositionAt(int x, int y) const = 0;
    virtual void SetCaretPosition(int position) = 0;

    // For the reference lookup: the selection as positions (equal when nothing is selected,
    // both then the caret), selecting a range (the caret goes to `end`), the start and end of
    // the word at a position (both the position itself when no word character touches it) and
    // the bytes of a range (clamped to the text).
    virtual int SelectionStart() const = 0;
    virtual int SelectionEnd() const = 0;
    virtual void SetSelection(int start, int end) = 0;
    virtual int WordStartAt(int position) const = 0;
    virtual int WordEndAt(int position) const = 0;
    virtual std::string TextRange(int start, int end) const = 0;

    // The editor's key bindings in the order of its one key table.
    virtual std::vector<KeyBindingText> KeyBindingTexts() const = 0;
};

// The editor's tool strip and the search dialogs: the search box leEditorSearch with its "on all
// pages" box, the replace list meEditorReplace, and the Find and Replace dialogs, which edit the
// editor commands' FindSettings and ReplaceSettings.
class SearchView {
  public:
    virtual ~SearchView() = default;
    virtual std::string SearchBoxText() const = 0;
    virtual bool SearchAllPages() const = 0;  // cbEditorAllPages
    // The lines of the replace list: none when it is empty, an empty line counts.
    virtual std::vector<std::string> ReplaceListLines() const = 0;
    virtual void FocusSearchBox() = 0;
    virtual void FocusReplaceList() = 0;
    // Shows the dialog (not modal) with the settings' texts and options.
    virtual void ShowFindDialog() = 0;
    virtual void ShowReplaceDialog() = 0;
    // The commands changed the settings (the search box sets the Find text, the replace list the
    // Replace texts): an open dialog shows them again.
    virtual void SearchSettingsChanged() = 0;
};

// Every view the workbench logic talks to. The status bar and the log pane are the activity
// log's LogView.
struct Views {
    WindowView& window;
    LogView& log;
    EditorView& editor;
    TreeView& tree;
    ProgressView& progress;
    SearchView& search;
};

}  // namespace velko
