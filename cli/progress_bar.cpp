/*
 * Draws the bar over itself with a carriage return and no newline. Update and Clear therefore
 * share what is on the line: whether a bar is visible, its last percentage and the widest text
 * drawn.
 */
#include "progress_bar.h"

#include <algorithm>

#include "cli_output.h"

namespace velko::cli {

std::string ProgressBar::Render(int position, int maximum, int width) {
    const int max = std::max(maximum, 0);
    const int pos = std::clamp(position, 0, max);
    // A tree of one node (maximum 0) is complete at position 0.
    const int percent = max == 0 ? 100 : int(100LL * pos / max);
    // Rounds down, so the bar is full only at 100 percent: width 30 at 99 percent fills 29 cells.
    const int filled = width * percent / 100;
    std::string text = "[";
    text.append(std::size_t(filled), '#');
    text.append(std::size_t(width - filled), '.');
    text += "] ";
    const std::string pct = std::to_string(percent);
    text.append(3 - std::min<std::size_t>(3, pct.size()), ' ');
    text += pct + "%  " + std::to_string(pos) + "/" + std::to_string(max);
    return text;
}

void ProgressBar::Update(int position, int maximum) {
    if (!enabled_) return;
    const int max = std::max(maximum, 0);
    const int percent = max == 0 ? 100 : int(100LL * std::clamp(position, 0, max) / max);
    const auto now = std::chrono::steady_clock::now();
    if (visible_ && percent == lastPercent_) return;
    // A call dropped here leaves lastPercent_ alone, so a later one with the same percentage can
    // still draw. 100 percent does not wait, so the finished bar is shown.
    if (visible_ && now - lastDraw_ < std::chrono::milliseconds(80) && percent != 100) return;
    const std::string text = Render(position, maximum);
    std::string line = "\r" + text;
    // Spaces cover what a longer earlier text left at the right end.
    if (text.size() < drawnWidth_) line.append(drawnWidth_ - text.size(), ' ');
    WriteAllStderr(line);
    drawnWidth_ = std::max(drawnWidth_, text.size());
    visible_ = true;
    lastPercent_ = percent;
    lastDraw_ = now;
}

void ProgressBar::Clear() {
    if (!enabled_ || !visible_) return;
    WriteAllStderr("\r" + std::string(drawnWidth_, ' ') + "\r");
    visible_ = false;
    lastPercent_ = -1;
}

}  // namespace velko::cli
