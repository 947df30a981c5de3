/*
 * Restarts the program once with a glibc allocator tunable added to its environment, then undoes
 * that change in the restarted process. An environment marker links the two starts: its presence
 * says the restart has happened, and its value carries the user's own setting. When a condition is
 * not met, the program simply runs on.
 */
#include "huge_pages.h"

#include <unistd.h>

#include <cstdlib>

#include "file_io.h"

namespace velko {

namespace {

constexpr const char* kTunables = "GLIBC_TUNABLES";
constexpr std::string_view kHugeHeap = "glibc.malloc.hugetlb=1";
// Set for the second start only: "-" when GLIBC_TUNABLES was not set, else "=" and its value.
constexpr const char* kOriginal = "VELKO_ORIGINAL_GLIBC_TUNABLES";

// `original` may point into the marker's own environment entry, so the marker is removed last,
// after the value has been copied back.
void Restore(const char* original) {
    const std::string_view value(original);
    if (value.starts_with("="))
        ::setenv(kTunables, original + 1, 1);
    else
        ::unsetenv(kTunables);
    ::unsetenv(kOriginal);
}

}  // namespace

std::optional<std::string> TunablesForHugePages(const char* current, std::string_view thpEnabled) {
    // The kernel puts brackets around the selected mode, so a bare "madvise" is no match.
    if (thpEnabled.find("[madvise]") == std::string_view::npos) return std::nullopt;
    if (current == nullptr || *current == '\0') return std::string(kHugeHeap);
    if (std::string_view(current).find("glibc.malloc.hugetlb") != std::string_view::npos)
        return std::nullopt;
    return std::string(current) + ":" + std::string(kHugeHeap);
}

void StartWithHugePages(char** argv, bool wanted) {
    if (const char* original = std::getenv(kOriginal)) {
        Restore(original);
        return;
    }
    if (!wanted) return;
    std::string mode;
    try {
        if (!ReadFileIfExists("/sys/kernel/mm/transparent_hugepage/enabled", mode)) return;
    } catch (const std::exception&) {
        return;
    }
    const char* current = std::getenv(kTunables);
    const std::optional<std::string> tunables = TunablesForHugePages(current, mode);
    if (!tunables) return;
    const std::string original = current != nullptr ? "=" + std::string(current) : "-";
    ::setenv(kOriginal, original.c_str(), 1);
    ::setenv(kTunables, tunables->c_str(), 1);
    ::execv("/proc/self/exe", argv);
    Restore(original.c_str());  // not started again: on as before
}

}  // namespace velko
