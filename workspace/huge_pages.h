#pragma once

// Large heaps in 2 MiB pages. A run over 100,000 pages builds a few hundred megabytes of small
// objects; in 4 KiB pages each first touch is a page fault, which on a machine whose
// transparent huge pages are in "madvise" mode costs a third of an unchanged incremental run.
// glibc's allocator asks for huge pages only when its tunable glibc.malloc.hugetlb is 1, and it
// reads its tunables once, from the environment, when the program starts: so the program starts
// itself again with the tunable set, and then puts the environment back as it was, so that the
// programs it starts get the user's own.

#include <optional>
#include <string>
#include <string_view>

namespace velko {

// The GLIBC_TUNABLES value to start again with: `current` (null: not set) with
// glibc.malloc.hugetlb=1 added, when `thpEnabled` (the text of
// /sys/kernel/mm/transparent_hugepage/enabled) selects "madvise" and `current` does not name
// that tunable already (the user's choice stands). Nothing otherwise: in "always" mode large
// heaps get huge pages anyway, in "never" mode none.
std::optional<std::string> TunablesForHugePages(const char* current, std::string_view thpEnabled);

// Called early in main, before anything reads the environment: when `wanted`, starts this
// program again (same arguments, /proc/self/exe) with huge pages when TunablesForHugePages says
// so; in the program started so, restores the environment (whatever `wanted`). Returns when there
// is nothing to do or the new start failed. Starting again costs a few milliseconds: a caller
// whose run is short wants none.
void StartWithHugePages(char** argv, bool wanted = true);

}  // namespace velko
