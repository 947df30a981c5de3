#pragma once

// What the preview knows of the generation runs: whether one is going and how the last ended.

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace velko::preview {

// Pages written ahead of a run: computed from the last run's site and the saved source before
// the run starts, byte for byte what the run writes for them unless something else changed too.
struct FreshPages {
    std::vector<std::string> files;      // their output files, absolute
    std::vector<std::string> addresses;  // the paths a browser asks for them by ("/a.html", "/")

    bool Holds(const std::string& file) const;
};

// The state of the runs, shared by the loop that runs Generate and the server. Generation
// numbers count finished runs (failed ones too), from 1.
class GenerationStatus {
  public:
    struct State {
        std::uint64_t generation = 0;
        bool running = false;
        bool failed = false;  // the last finished run failed
        std::string error;    // its error
        // While a run is going: the pages written ahead of it, served without waiting for it.
        // After a run that went through: those of them that it wrote the same, so a browser
        // showing the early page need not load it again.
        FreshPages fresh;
    };

    void BeginRun();
    // The pages written ahead of the run going.
    void WrittenAhead(FreshPages ahead);
    // Ends the run and counts it; `error` set when it failed. `same`: the pages written ahead
    // that the run wrote the same (none are kept after a failed run). Returns the new number.
    std::uint64_t EndRun(std::optional<std::string> error, FreshPages same = {});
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

// The generation a served page belongs to, as its reload script is told: the last finished
// run's number, or for a page written ahead of the run going, that run's number with "e".
std::string PageGeneration(const GenerationStatus::State& state, bool writtenAhead);

}  // namespace velko::preview
