/*
 * Checks when TunablesForHugePages adds glibc.malloc.hugetlb=1 to a tunables string, given the
 * present string and the mode text, in which brackets mark the mode in use.
 */
#include "huge_pages.h"

#include <gtest/gtest.h>

namespace velko {
namespace {

TEST(HugePages, TheTunableIsAddedOnlyInMadviseModeAndNeverOverTheUsersChoice) {
    const std::string madvise = "always [madvise] never\n";
    const struct {
        // Null means the variable is unset and gives the same result as an empty string. Other
        // tunables are kept, with the new one joined on by a colon.
        const char* current;
        std::string mode;
        std::optional<std::string> expected;
    } cases[] = {
        {nullptr, madvise, "glibc.malloc.hugetlb=1"},
        {"", madvise, "glibc.malloc.hugetlb=1"},
        {"glibc.malloc.check=3", madvise, "glibc.malloc.check=3:glibc.malloc.hugetlb=1"},
        {"glibc.malloc.hugetlb=0", madvise, std::nullopt},
        {"glibc.malloc.hugetlb=2:glibc.malloc.check=3", madvise, std::nullopt},
        {nullptr, "[always] madvise never\n", std::nullopt},
        {nullptr, "always madvise [never]\n", std::nullopt},
        {nullptr, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.current != nullptr ? c.current : "(unset)") + " / " + c.mode);
        EXPECT_EQ(TunablesForHugePages(c.current, c.mode), c.expected);
    }
}

}  // namespace
}  // namespace velko
