/*
 * Stands in for the window and its dialogs, so that a test can run the workbench's logic and read
 * back what it asked for. One object plays six view roles over public fields: the test sets fields
 * such as editorText or searchBoxText, the logic reads them through the const methods, and its
 * calls leave counters, lists and flags behind. A second object answers the dialogs from queues
 * the test fills beforehand, front first, and declines once a queue is empty. Nothing here runs
 * the ticker by itself; a test calls RunTicker for that.
 */
#pragma once

// A WorkbenchView and an Interaction that record what the workbench does, for tests that drive
// the logic without the window.

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "interaction.h"
#include "page_tree.h"
#include "views.h"

namespace velko::testing {

// One row of the tree as the fake shows it, in tree order.
struct TreeRow {
    // Copied from the tree's Level when the rows are built.
    int depth = 0;
    std::string text;
};

// Every view of the workbench in one recording fake. `tree` must point at the workbench's page
// tree for the tree view to follow it (Started does that).
class FakeView : public WindowView,
                 public LogView,
                 public EditorView,
                 public TreeView,
                 public ProgressView,
                 public SearchView {
  public:
    // The same object fills all six roles, so they share state: the focus calls of editor, tree
    // and search box write one field, and the last call wins.
    Views AsViews() { return Views{*this, *this, *this, *this, *this, *this}; }

    // Window.
    std::string caption = "Velko";
    bool maximized = false;
    bool closed = false;
    bool toolsFolded = false;
    std::vector<CommandMenuItem> commands;
    int commandStateChanges = 0;
    // Empty while no ticker is running; RunTicker takes this as its sign to stop.
    std::function<void()> ticker;
    int tickerInterval = 0;
    void SetCaption(const std::string& text) override { caption = text; }
    void Maximize() override { maximized = true; }
    void CloseWindow() override { closed = true; }
    void FoldEditorTools() override { toolsFolded = true; }
    void SetCommandMenu(const std::vector<CommandMenuItem>& items) override { commands = items; }
    void CommandStateChanged() override { ++commandStateChanges; }
    // The interval is only recorded. A second start replaces the running ticker.
    void StartTicker(int intervalMs, std::function<void()> tick) override {
        tickerInterval = intervalMs;
        ticker = std::move(tick);
    }
    void StopTicker() override { ticker = nullptr; }
    // Long work: `cancelAfterPolls` polls answer false, the next ones true (-1: never).
    int longWorkPolls = 0;
    int cancelAfterPolls = -1;
    bool inLongWork = false;
    int longWorkBegun = 0;  // BeginLongWork calls
    void BeginLongWork() override {
        inLongWork = true;
        ++longWorkBegun;
    }
    // With cancelAfterPolls = 2, polls 1 and 2 answer false and poll 3 answers true, since 3 > 2;
    // with 0 the first poll already cancels. BeginLongWork does not reset the count, so a test
    // with several long works must set longWorkPolls back itself if each is to count from zero.
    bool LongWorkCancelled() override {
        ++longWorkPolls;
        return cancelAfterPolls >= 0 && longWorkPolls > cancelAfterPolls;
    }
    void EndLongWork() override { inLongWork = false; }
    // Runs the ticker as the event loop would until it stops; `between` runs before each tick.
    void RunTicker(const std::function<void()>& between = {}) {
        // Returns only once something has called StopTicker, from the tick or from `between`;
        // otherwise it loops forever.
        while (ticker) {
            if (between) between();
            // Runs a copy, because the tick may call StopTicker or StartTicker, which would
            // replace the function object while it is still executing.
            std::function<void()> tick = ticker;
            // `between` may have stopped the ticker after the loop condition was checked, and
            // calling an empty std::function throws.
            if (tick) tick();
            // Gives work on other threads time to advance between ticks, without waiting for the
            // recorded interval.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Status bar and log pane.
    std::string panels[2] = {"- no file -", "ok"};
    std::vector<std::string> logLines;
    int paneBatches = 0;
    bool logEnabled = true;
    // The panel number indexes the array directly, so it must be 0 or 1.
    void SetPanelText(int panel, const std::string& text) override { panels[panel] = text; }
    void AppendPaneLine(const std::string& line) override { logLines.push_back(line); }
    void AppendPaneLines(const std::vector<std::string>& lines) override {
        // Counts calls, not lines: an empty batch counts too, and AppendPaneLine does not.
        ++paneBatches;
        logLines.insert(logLines.end(), lines.begin(), lines.end());
    }
    void ClearPane() override { logLines.clear(); }
    void SetPaneEnabled(bool enabled) override { logEnabled = enabled; }
    std::string LogText() const {
        std::string text;
        // Each line gets its line end, the last one included; an empty log gives an empty string.
        for (const auto& line : logLines) text += line + "\n";
        return text;
    }

    // Editor.
    std::string editorText;
    bool modified = false;
    int caretLine = 0;
    int caretColumn = 0;
    bool showSpecialChars = true, tabsToSpaces = true, trimTrailingSpaces = true;
    std::vector<std::string> completion{"p", "=<p>|</p>"};
    int completionLoads = 0;
    std::string focus;
    std::string Text() const override { return editorText; }
    // Leaves the modified flag, the caret and the selection as they were; the caller has to set
    // them.
    void SetText(const std::string& text) override { editorText = text; }
    bool Modified() const override { return modified; }
    void SetModified(bool value) override { modified = value; }
    int CaretLine() const override { return caretLine; }
    int CaretColumn() const override { return caretColumn; }
    void SetCaret(int line, int column) override {
        // One more than the line ends: an empty text has one line, and "a\nb\n" has three, the
        // last one empty, so its lines run from 0 to 2. The column has no upper limit, as the
        // length of the line is not looked at.
        int lines = int(std::count(editorText.begin(), editorText.end(), '\n')) + 1;
        caretLine = std::clamp(line, 0, lines - 1);
        caretColumn = std::max(column, 0);
    }
    void SetOptions(bool special, bool tabs, bool trim) override {
        showSpecialChars = special;
        tabsToSpaces = tabs;
        trimTrailingSpaces = trim;
    }
    void SetCompletionList(const std::vector<std::string>& lines) override {
        completion = lines;
        // Shows a reload even when the new list equals the old one.
        ++completionLoads;
    }
    void FocusEditor() override { focus = "editor"; }
    std::string SelectedText() const override { return ""; }
    // Appends at the end whatever the selection or caret is, so a test finds inserted bytes as the
    // tail of editorText. The modified flag does not change.
    void ReplaceSelection(const std::string& bytes) override { editorText += bytes; }
    std::string WordAtCaret() const override { return ""; }
    std::vector<std::string> clipboardCalls;
    void Cut() override { clipboardCalls.push_back("cut"); }
    void Copy() override { clipboardCalls.push_back("copy"); }
    void Paste() override { clipboardCalls.push_back("paste"); }
    // The editor's own searches find nothing here: no match, no replacements, no highlights.
    bool Find(const std::string&, const SearchOptions&) override { return false; }
    int Replace(const std::string&, const std::string&, const SearchOptions&, bool) override {
        return 0;
    }
    int HighlightAll(const std::string&, const SearchOptions&) override { return 0; }
    void BeginUndoGroup() override {}
    void EndUndoGroup() override {}
    int PositionAt(int, int) const override { return -1; }
    void SetCaretPosition(int) override {}

    // Selection and words over editorText, as the editor component counts them: letters,
    // digits, "_" and bytes of multi-byte characters are word characters.
    int selectionStart = 0, selectionEnd = 0;
    std::vector<KeyBindingText> keyBindings;
    int SelectionStart() const override { return selectionStart; }
    int SelectionEnd() const override { return selectionEnd; }
    // Stores the two ends in order, so (7, 3) becomes 3 to 7. They are not limited to the text;
    // TextRange does that when it reads.
    void SetSelection(int start, int end) override {
        selectionStart = std::min(start, end);
        selectionEnd = std::max(start, end);
    }
    bool IsWordByte(int position) const {
        // A position outside the text is no word byte, which is what stops the walks below at both
        // ends.
        if (position < 0 || position >= int(editorText.size())) return false;
        // std::isalnum is defined only for unsigned char values and EOF, and where char is signed
        // a byte of a multi-byte character would be negative and fail the 0x80 test.
        const unsigned char c = static_cast<unsigned char>(editorText[std::size_t(position)]);
        return std::isalnum(c) || c == '_' || c >= 0x80;
    }
    // Looks at the byte before the position, while WordEndAt looks at the byte on it. In "ab cd",
    // position 4 gives 3 and 5, the word "cd"; position 2, just behind "ab", gives 0 and 2.
    int WordStartAt(int position) const override {
        while (IsWordByte(position - 1)) --position;
        return position;
    }
    int WordEndAt(int position) const override {
        while (IsWordByte(position)) ++position;
        return position;
    }
    std::string TextRange(int start, int end) const override {
        const int length = int(editorText.size());
        // The start is limited first because std::clamp needs its lower bound to be no greater
        // than its upper one. In a text of 5 bytes, (3, 99) gives the last two, and a reversed
        // range such as (4, 1) gives an empty string.
        start = std::clamp(start, 0, length);
        end = std::clamp(end, start, length);
        return editorText.substr(std::size_t(start), std::size_t(end - start));
    }
    std::vector<KeyBindingText> KeyBindingTexts() const override { return keyBindings; }

    // Tree.
    const PageTree* tree = nullptr;
    // A snapshot from the last TreeReplaced. Later changes to the tree do not show here, while
    // Select and SelectedRow walk the tree as it is now.
    std::vector<TreeRow> rows;
    NodeId selected = kNoNode;
    int treeReplacements = 0;
    void TreeReplaced() override {
        // Counted before the check for a tree, so the calls show even when `tree` was not set.
        ++treeReplacements;
        rows.clear();
        // The old selection does not survive a replacement; the logic has to select a node again.
        selected = kNoNode;
        if (!tree) return;
        for (NodeId node : tree->InTreeOrder())
            rows.push_back({tree->Level(node), tree->Text(node)});
    }
    NodeId SelectedNode() const override { return selected; }
    void SelectNode(NodeId node) override { selected = node; }
    void FocusTree() override { focus = "tree"; }
    // "expand 3", "expand all 3", "collapse 3", "rename 3" for the calls on node 3.
    std::vector<std::string> treeCalls;
    void ExpandNode(NodeId node, bool all) override {
        treeCalls.push_back((all ? "expand all " : "expand ") + std::to_string(node));
    }
    void CollapseNode(NodeId node) override {
        treeCalls.push_back("collapse " + std::to_string(node));
    }
    void StartRename(NodeId node) override {
        treeCalls.push_back("rename " + std::to_string(node));
    }
    // Selects the first node whose text is `text`.
    void Select(const std::string& text) {
        if (!tree) return;
        // Without a match the earlier selection stays. Only the view's own state changes: the
        // workbench is not called, so a test has to report the selection itself.
        for (NodeId node : tree->InTreeOrder()) {
            if (tree->Text(node) == text) {
                selected = node;
                return;
            }
        }
    }
    // The tree-order row of the selected node, -1 when none.
    int SelectedRow() const {
        if (!tree || selected == kNoNode) return -1;
        int row = 0;
        for (NodeId node : tree->InTreeOrder()) {
            if (node == selected) return row;
            ++row;
        }
        // The selected node is not in the tree, for example because it was deleted after it was
        // selected.
        return -1;
    }
    // Acts as the user's typing: replaces the whole text and marks it modified, which SetText does
    // not do.
    void Type(const std::string& text) {
        editorText = text;
        modified = true;
    }

    // Progress bar.
    int progressMaximum = 100;
    int progressValue = 0;
    bool progressTextVisible = false;
    std::vector<int> progressValues;
    // Keeps the maximum and the recorded positions, so progressValues collects the steps of
    // several runs until the test clears it.
    void StartProgress() override {
        progressValue = 0;
        progressTextVisible = true;
    }
    void SetProgress(int position, int maximum) override {
        progressMaximum = maximum;
        progressValue = position;
        progressValues.push_back(position);
    }
    // The bar is back at 0 after a run; how far it came can be read from progressValues.
    void EndProgress() override {
        progressValue = 0;
        progressTextVisible = false;
    }

    // Search box, replace list and the search dialogs.
    std::string searchBoxText;
    bool allPages = false;
    std::vector<std::string> replaceList;
    std::vector<std::string> searchCalls;  // "find dialog", "replace dialog", "settings"
    std::string SearchBoxText() const override { return searchBoxText; }
    bool SearchAllPages() const override { return allPages; }
    std::vector<std::string> ReplaceListLines() const override { return replaceList; }
    void FocusSearchBox() override { focus = "search box"; }
    void FocusReplaceList() override { focus = "replace list"; }
    void ShowFindDialog() override { searchCalls.push_back("find dialog"); }
    void ShowReplaceDialog() override { searchCalls.push_back("replace dialog"); }
    void SearchSettingsChanged() override { searchCalls.push_back("settings"); }
};

// Each queue holds the answers for one kind of dialog. An empty optional in a queue cancels that
// one dialog and leaves the answers behind it for the next ones.
class FakeInteraction : public Interaction {
  public:
    std::deque<bool> yesNoAnswers;                       // empty: No
    std::deque<std::optional<std::string>> directories;  // empty: cancel
    std::vector<std::string> questions, messages, errors, abouts;
    std::vector<std::pair<std::string, std::string>> helpTexts;  // caption, text
    int directoryRequests = 0;

    bool AskYesNo(const std::string& caption, const std::string& text) override {
        // Recorded before the queue is looked at, so questions that fall back to No are listed as
        // well.
        questions.push_back(caption + "|" + text);
        if (yesNoAnswers.empty()) return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    bool AskYesNoDefaultYes(const std::string& caption, const std::string& text) override {
        // Shares the queue and the list with AskYesNo; the suffix tells the two apart in
        // `questions`. With an empty queue the answer is still No, despite the default.
        return AskYesNo(caption, text + " [Yes by default]");
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> ChooseDirectory(const std::string&) override {
        // Counts every request, cancelled ones included.
        ++directoryRequests;
        if (directories.empty()) return std::nullopt;
        auto answer = directories.front();
        directories.pop_front();
        return answer;
    }
    std::deque<std::optional<std::string>> files;  // empty: cancel
    std::vector<std::string> fileRequests;         // "caption|startDir|filter"
    std::optional<std::string> ChooseFile(const std::string& caption, const std::string& startDir,
                                          const std::string& filter) override {
        fileRequests.push_back(caption + "|" + startDir + "|" + filter);
        if (files.empty()) return std::nullopt;
        auto answer = files.front();
        files.pop_front();
        return answer;
    }
    void ShowAbout(const std::string& text) override { abouts.push_back(text); }
    void ShowHelpText(const std::string& caption, const std::string& text) override {
        helpTexts.emplace_back(caption, text);
    }

    std::deque<std::optional<int>> insertTypes;  // empty: abort
    std::vector<std::string> trashed;            // paths moved to the trash
    // Where MoveToTrash moves files to (the file keeps its name); empty: they are removed.
    std::string trashDir;
    std::optional<int> ChooseInsertType() override {
        if (insertTypes.empty()) return std::nullopt;
        auto answer = insertTypes.front();
        insertTypes.pop_front();
        return answer;
    }
    std::deque<std::optional<Rgb>> colors;  // empty: cancel
    std::vector<Rgb> colorPresets;          // the colour each dialog started with
    std::optional<Rgb> ChooseColor(Rgb initial) override {
        // Records the starting colour even when the dialog is then cancelled.
        colorPresets.push_back(initial);
        if (colors.empty()) return std::nullopt;
        auto answer = colors.front();
        colors.pop_front();
        return answer;
    }
    std::deque<std::optional<ObjectChoice>> objects;  // empty: abort
    std::vector<std::vector<std::string>> objectKinds;
    std::optional<ObjectChoice> ChooseObject(const std::vector<std::string>& kinds,
                                             const std::string&) override {
        objectKinds.push_back(kinds);
        if (objects.empty()) return std::nullopt;
        auto answer = objects.front();
        objects.pop_front();
        return answer;
    }
    bool MoveToTrash(const std::string& path) override {
        std::error_code error;
        if (trashDir.empty()) {
            // remove answers false both for an error and for a path that does not exist, so
            // trashing a missing file fails and is not recorded.
            if (!std::filesystem::remove(path, error)) return false;
        } else {
            const std::filesystem::path to =
                std::filesystem::path(trashDir) / std::filesystem::path(path).filename();
            // The result is not looked at here: rename sets `error` anew, and without the
            // directory it fails itself.
            std::filesystem::create_directories(trashDir, error);
            std::filesystem::rename(path, to, error);
            if (error) return false;
        }
        // Reached only after the file has gone from its place, so the list holds successful moves
        // alone, under their old paths.
        trashed.push_back(path);
        return true;
    }
};

}  // namespace velko::testing
