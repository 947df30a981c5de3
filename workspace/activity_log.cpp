#include "activity_log.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <string_view>

#include "file_io.h"
#include "settings.h"

namespace velko {

ActivityLog::ActivityLog(LogView* view) : view_(view) {}

void ActivityLog::SetView(LogView* view) {
    view_ = view;
    if (!view_) return;
    view_->SetPanelText(0, panels_[0]);
    view_->SetPanelText(1, panels_[1]);
    view_->ClearPane();
    for (const std::string& line : lines_) view_->AppendPaneLine(line);
    view_->SetPaneEnabled(enabled_);
}

const std::string& ActivityLog::PanelText(int panel) const {
    return panels_[panel == 0 ? 0 : 1];
}

void ActivityLog::Log(int panel, const std::string& text) {
    const int p = panel == 0 ? 0 : 1;
    panels_[p] = text;
    if (view_) view_->SetPanelText(p, text);
    if (p != 1) return;
    if (enabled_) {
        lines_.push_back(text);
        if (view_) view_->AppendPaneLine(text);
    }
    if (debugFlag_) WriteDebugFile();
}

void ActivityLog::LogLines(const std::vector<std::string>& texts) {
    if (texts.empty()) return;
    panels_[1] = texts.back();
    if (view_) view_->SetPanelText(1, panels_[1]);
    if (enabled_) {
        lines_.insert(lines_.end(), texts.begin(), texts.end());
        if (view_) view_->AppendPaneLines(texts);
    }
    if (debugFlag_) WriteDebugFile();
}

std::string ActivityLog::PaneText() const {
    std::string text;
    for (const std::string& line : lines_) {
        text += line;
        text += '\n';
    }
    return text;
}

void ActivityLog::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (view_) view_->SetPaneEnabled(enabled);
}

void ActivityLog::Clear() {
    lines_.clear();
    debugFileLines_ = kUnknown;
    if (view_) view_->ClearPane();
}

std::string ActivityLog::DebugFilePath() const {
    return ProjectPath(debugDirectory_, kDebugFileName);
}

// Written on every message, so it is written in place without the flush to disk that settings
// and pages get; it is only a copy of the pane.
static bool WriteWhole(const std::string& path, std::string_view data) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    return fd.IsOpen() && WriteAll(fd.Get(), data) && fd.Close();
}

// Appends `data` when the file still holds exactly `size` bytes (what this log wrote last);
// false when it does not, so the caller writes it whole.
static bool AppendIfUnchanged(const std::string& path, std::size_t size, std::string_view data) {
    UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    struct stat info {};
    if (!fd.IsOpen() || ::fstat(fd.Get(), &info) != 0) return false;
    if (static_cast<std::size_t>(info.st_size) != size) return false;
    return WriteAll(fd.Get(), data) && fd.Close();
}

void ActivityLog::WriteDebugFile() {
    // The file is the pane's text after every message. While the pane only grows, the lines
    // added since the last write are appended, so a long run does not rewrite the whole pane
    // again and again.
    const std::string path = DebugFilePath();
    bool written = false;
    if (debugFileLines_ != kUnknown && debugFileLines_ <= lines_.size()) {
        std::string added;
        for (std::size_t i = debugFileLines_; i < lines_.size(); ++i) {
            added += lines_[i];
            added += '\n';
        }
        written = added.empty() || AppendIfUnchanged(path, debugFileBytes_, added);
        if (written) debugFileBytes_ += added.size();
    }
    if (!written) {
        const std::string text = PaneText();
        written = WriteWhole(path, text);
        debugFileBytes_ = text.size();
    }
    if (written) {
        debugFileLines_ = lines_.size();
        debugFailureReported_ = false;
        return;
    }
    debugFileLines_ = kUnknown;
    if (debugFailureReported_) return;
    debugFailureReported_ = true;
    const std::string report = "error: cannot write " + std::string(kDebugFileName);
    lines_.push_back(report);
    if (view_) view_->AppendPaneLine(report);
}

}  // namespace velko
