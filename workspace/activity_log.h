#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velko {

// What shows the log: the workbench's status bar and log pane (velko-cli prints its log lines
// itself and has no view). The ActivityLog holds the state; a view only mirrors it.
class LogView {
  public:
    virtual ~LogView() = default;
    // Status-bar panel 0 (the current file) or 1 (the last message) got a new text.
    virtual void SetPanelText(int panel, const std::string& text) = 0;
    // A line was appended to the pane.
    virtual void AppendPaneLine(const std::string& line) = 0;
    // Lines were appended to the pane in one batch.
    virtual void AppendPaneLines(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) AppendPaneLine(line);
    }
    // The pane was emptied.
    virtual void ClearPane() {}
    // The pane's enabled state changed (the "enable &log" check box follows it).
    virtual void SetPaneEnabled(bool /*enabled*/) {}
};

// The one reporting routine. Log(0, text) sets the file panel (the workbench shows its current
// file there; logging never changes which file is current);
// Log(1, text) sets the message panel, appends the text to the pane when the pane is enabled
// and, with the debug flag on, rewrites velko_debug.log in the debug directory with the pane's
// whole text (LF after every line), also while the pane is disabled.
//
// A debug file that cannot be written never breaks off the caller: the first failure in a row
// appends "error: cannot write velko_debug.log" to the pane (even a disabled one) and logging
// goes on; after a successful write a later failure is reported again.
class ActivityLog {
  public:
    static constexpr std::string_view kDebugFileName = "velko_debug.log";
    static constexpr std::string_view kNoFile = "- no file -";

    explicit ActivityLog(LogView* view = nullptr);

    void SetView(LogView* view);
    void Log(int panel, const std::string& text);
    void Log(const std::string& text) { Log(1, text); }
    // Messages for panel 1 in one batch, as if each were logged in turn: the panel ends with the
    // last, the pane gets them all at once and the debug file is written once, after the last.
    void LogLines(const std::vector<std::string>& texts);

    // Panel texts; panel 0 starts as "- no file -", panel 1 as "ok".
    const std::string& PanelText(int panel) const;
    const std::string& CurrentFile() const { return PanelText(0); }

    // The pane.
    const std::vector<std::string>& Lines() const { return lines_; }
    std::string PaneText() const;  // every line followed by LF
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    void Clear();

    // The debug flag (the in-memory write_debug_file preference).
    bool DebugFlag() const { return debugFlag_; }
    void SetDebugFlag(bool on) {
        debugFlag_ = on;
        debugFileLines_ = kUnknown;
    }
    // Where velko_debug.log goes: the project directory, "" = the working directory.
    void SetDebugDirectory(std::string directory) {
        debugDirectory_ = std::move(directory);
        debugFileLines_ = kUnknown;
    }
    std::string DebugFilePath() const;

  private:
    void WriteDebugFile();

    LogView* view_ = nullptr;
    std::string panels_[2] = {std::string(kNoFile), "ok"};
    std::vector<std::string> lines_;
    bool enabled_ = true;
    bool debugFlag_ = false;
    bool debugFailureReported_ = false;
    std::string debugDirectory_;
    // How many lines of the pane, and how many bytes, the debug file holds since this log last
    // wrote it; kUnknown when it must be written whole.
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
    std::size_t debugFileLines_ = kUnknown;
    std::size_t debugFileBytes_ = 0;
};

}  // namespace velko
