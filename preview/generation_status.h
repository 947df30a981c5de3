#pragma once

// What the preview knows of the generation runs: whether one is going and how the last ended.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace velko::preview {

// The state of the runs, shared by the loop that runs Generate and the server. Generation
// numbers count finished runs (failed ones too), from 1.
class GenerationStatus {
  public:
    struct State {
        std::uint64_t generation = 0;
        bool running = false;
        bool failed = false;  // the last finished run failed
        std::string error;    // its error
    };

    void BeginRun();
    // Ends the run and counts it; `error` set when it failed. Returns the new number.
    std::uint64_t EndRun(std::optional<std::string> error);
    // Ends a run that was stopped without counting it.
    void AbandonRun();

    State Current() const;

    // `listener` is called after every change (on the thread that made it, outside the lock);
    // an empty function removes it. Setting it waits for a call that is under way to return.
    void SetListener(std::function<void()> listener);

  private:
    void Changed();

    mutable std::mutex mutex_;
    State state_;
    std::mutex listenerMutex_;  // held while the listener runs, so removing it is safe
    std::function<void()> listener_;
};

}  // namespace velko::preview
