/*
 * Both doubles keep their whole state in public members: setters overwrite a field or append to a
 * vector, queries hand the same field back, and a test reads or presets the fields directly.
 * FakeView holds the last value and, for the log and the progress, the whole sequence, so a test
 * can check the steps as well as the end. FakeInteraction works the other way round: the test
 * queues the answers before the step that asks, each question takes the front one, and an empty
 * queue means refusal.
 */
#pragma once

// A WorkbenchView and an Interaction that record what the workbench does, for tests that drive
// the logic without the window.

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "interaction.h"
#include "workbench_view.h"

namespace velko::testing {

class FakeView : public WorkbenchView {
  public:
    std::string caption = "Velko";
    bool maximized = false;
    bool closed = false;
    bool toolsFolded = false;
    std::string panels[2] = {"- no file -", "ok"};
    std::vector<std::string> logLines;
    bool logEnabled = true;
    std::vector<TreeRow> rows;
    int selected = -1;
    std::string editorText;
    bool modified = false;
    int caretLine = 0;
    int caretColumn = 0;
    bool showSpecialChars = true, tabsToSpaces = true, trimTrailingSpaces = true;
    // One entry in two lines: the token, then its text behind "=", with "|" where the caret goes.
    std::vector<std::string> completion{"p", "=<p>|</p>"};
    int completionLoads = 0;
    int progressMaximum = 100;
    int progressValue = 0;
    bool progressTextVisible = false;
    std::vector<int> progressValues;
    std::vector<CommandMenuItem> commands;
    bool repaintSuspended = false;
    int processEventsCalls = 0;
    std::function<void()> onProcessEvents;
    std::string focus;

    void SetCaption(const std::string& text) override { caption = text; }
    void Maximize() override { maximized = true; }
    void CloseWindow() override { closed = true; }
    void FoldEditorTools() override { toolsFolded = true; }
    // The panel must be 0 or 1, the indexes of panels.
    void SetPanelText(int panel, const std::string& text) override { panels[panel] = text; }
    std::string PanelText(int panel) const override { return panels[panel]; }
    // Lines are recorded whatever logEnabled says; the flag is only stored.
    void AppendLogLine(const std::string& line) override { logLines.push_back(line); }
    std::string LogText() const override {
        std::string text;
        // Each line is closed by a break, the last one included: "a" and "b" give "a\nb\n", an
        // empty log gives "".
        for (const auto& line : logLines) text += line + "\n";
        return text;
    }
    void ClearLog() override { logLines.clear(); }
    bool LogEnabled() const override { return logEnabled; }
    void SetLogEnabled(bool enabled) override { logEnabled = enabled; }
    void ShowTree(const std::vector<TreeRow>& newRows) override {
        rows = newRows;
        // An index belongs to one set of rows, so a test has to select again after the tree is
        // shown anew.
        selected = -1;
    }
    int SelectedNode() const override { return selected; }
    void SelectNode(int index) override { selected = index; }
    std::string EditorText() const override { return editorText; }
    void SetEditorText(const std::string& text) override { editorText = text; }
    bool EditorModified() const override { return modified; }
    void SetEditorModified(bool value) override { modified = value; }
    int CaretLine() const override { return caretLine; }
    int CaretColumn() const override { return caretColumn; }
    void SetCaret(int line, int column) override {
        int lines = int(std::count(editorText.begin(), editorText.end(), '\n')) + 1;
        caretLine = std::clamp(line, 0, lines - 1);
        // The column is bounded only from below: -1 becomes 0, 99 stays 99.
        caretColumn = std::max(column, 0);
    }
    void SetEditorOptions(bool special, bool tabs, bool trim) override {
        showSpecialChars = special;
        tabsToSpaces = tabs;
        trimTrailingSpaces = trim;
    }
    void SetCompletionList(const std::vector<std::string>& lines) override {
        completion = lines;
        ++completionLoads;
    }
    void SetProgressMaximum(int maximum) override { progressMaximum = maximum; }
    void SetProgressValue(int value) override {
        progressValue = value;
        progressValues.push_back(value);
    }
    void SetProgressTextVisible(bool visible) override { progressTextVisible = visible; }
    void RepaintProgress() override {}
    void SetCommandMenu(const std::vector<CommandMenuItem>& items) override { commands = items; }
    void SetRepaintSuspended(bool suspended) override { repaintSuspended = suspended; }
    void ProcessEvents() override {
        // Counted before the hook runs, so the hook sees the number of the current call, 1 on the
        // first.
        ++processEventsCalls;
        if (onProcessEvents) onProcessEvents();
    }
    void FocusEditor() override { focus = "editor"; }
    void FocusTree() override { focus = "tree"; }

    // Test helpers: select the row whose text is `text`.
    void Select(const std::string& text) {
        // The loop runs to the end: of several rows with this text the last is selected, and
        // without a match the selection stays.
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (rows[i].text == text) selected = int(i);
    }
    // Plays the user's edit: unlike SetEditorText it also raises the modified flag.
    void Type(const std::string& text) {
        editorText = text;
        modified = true;
    }
};

class FakeInteraction : public Interaction {
  public:
    std::deque<bool> yesNoAnswers;                       // empty: No
    // A queued nullopt cancels too, so a test can cancel once and choose the next time.
    std::deque<std::optional<std::string>> directories;  // empty: cancel
    std::vector<std::string> questions, messages, errors;
    int directoryRequests = 0;

    bool AskYesNo(const std::string& caption, const std::string& text) override {
        // Recorded before the queue is looked at, so a question without an answer shows up here as
        // well.
        questions.push_back(caption + "|" + text);
        if (yesNoAnswers.empty()) return false;
        bool answer = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return answer;
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowError(const std::string& text) override { errors.push_back(text); }
    std::optional<std::string> ChooseDirectory(const std::string&) override {
        ++directoryRequests;
        if (directories.empty()) return std::nullopt;
        auto answer = directories.front();
        directories.pop_front();
        return answer;
    }
    std::optional<std::string> ChooseFile(const std::string&, const std::string&,
                                          const std::string&) override {
        return std::nullopt;
    }
};

}  // namespace velko::testing
