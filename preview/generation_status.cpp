/*
 * Holds the state of the generation runs and tells one listener about each change. A run goes from
 * BeginRun, optionally through WrittenAhead, to EndRun or AbandonRun. Each of these edits the
 * state under mutex_ and releases it before Changed, so the listener can call Current without a
 * deadlock.
 */
#include "generation_status.h"

#include <algorithm>
#include <utility>

namespace velko::preview {

bool FreshPages::Holds(const std::string& file) const {
    return std::find(files.begin(), files.end(), file) != files.end();
}

void GenerationStatus::BeginRun() {
    {
        std::lock_guard lock(mutex_);
        state_.running = true;
        state_.fresh = {};
    }
    Changed();
}

void GenerationStatus::WrittenAhead(FreshPages ahead) {
    {
        std::lock_guard lock(mutex_);
        state_.fresh = std::move(ahead);
    }
    Changed();
}

std::uint64_t GenerationStatus::EndRun(std::optional<std::string> error, FreshPages same) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        state_.running = false;
        state_.failed = error.has_value();
        // A successful run clears the error of an earlier failed one.
        state_.error = error.value_or("");
        state_.fresh = state_.failed ? FreshPages() : std::move(same);
        number = ++state_.generation;
    }
    Changed();
    return number;
}

// The number, failed flag and error stay those of the last finished run.
void GenerationStatus::AbandonRun() {
    {
        std::lock_guard lock(mutex_);
        state_.running = false;
        state_.fresh = {};
    }
    Changed();
}

GenerationStatus::State GenerationStatus::Current() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void GenerationStatus::SetListener(std::function<void()> listener) {
    std::lock_guard lock(listenerMutex_);
    listener_ = std::move(listener);
}

// The listener runs with listenerMutex_ held, so it must not call SetListener or a method that
// changes the state.
void GenerationStatus::Changed() {
    std::lock_guard lock(listenerMutex_);
    if (listener_) listener_();
}

// With generation 4, a page written ahead gets "5e" and others "4".
std::string PageGeneration(const GenerationStatus::State& state, bool writtenAhead) {
    if (writtenAhead) return std::to_string(state.generation + 1) + "e";
    return std::to_string(state.generation);
}

}  // namespace velko::preview
