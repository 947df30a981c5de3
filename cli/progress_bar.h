#pragma once

// A one-line text progress bar on stderr, drawn only when stderr is a terminal. Redraws are
// limited to a few per second so that drawing never costs a noticeable share of a run.

#include <chrono>
#include <string>

namespace velko::cli {

class ProgressBar {
  public:
    // `enabled` false makes every call a no-op (stderr is not a terminal).
    explicit ProgressBar(bool enabled) : enabled_(enabled) {}
    ~ProgressBar() { Clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    bool Enabled() const { return enabled_; }
    // Shows `position` of `maximum`; a call that comes too soon after the last drawing only
    // records the values.
    void Update(int position, int maximum);
    // Removes the bar from the terminal line (before other output is written there).
    void Clear();

    // The bar's text for a position, without the leading CR ("[#####.....]  50%  5/10").
    static std::string Render(int position, int maximum, int width = 30);

  private:
    bool enabled_;
    bool visible_ = false;
    int lastPercent_ = -1;
    std::size_t drawnWidth_ = 0;
    std::chrono::steady_clock::time_point lastDraw_{};
};

}  // namespace velko::cli
