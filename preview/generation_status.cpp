#include "generation_status.h"

#include <utility>

namespace velko::preview {

void GenerationStatus::BeginRun() {
    {
        std::lock_guard lock(mutex_);
        state_.running = true;
    }
    Changed();
}

std::uint64_t GenerationStatus::EndRun(std::optional<std::string> error) {
    std::uint64_t number = 0;
    {
        std::lock_guard lock(mutex_);
        state_.running = false;
        state_.failed = error.has_value();
        state_.error = error.value_or("");
        number = ++state_.generation;
    }
    Changed();
    return number;
}

void GenerationStatus::AbandonRun() {
    {
        std::lock_guard lock(mutex_);
        state_.running = false;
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

void GenerationStatus::Changed() {
    std::lock_guard lock(listenerMutex_);
    if (listener_) listener_();
}

}  // namespace velko::preview
