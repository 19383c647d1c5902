// The one bound on every wait, at the extremes of long long and of long:
// the same table runs as a Windows program, where long has 32 bits.

#include <gtest/gtest.h>

#include <climits>

#include "core/wait_limit.h"

namespace {

TEST(WaitLimit, ZeroOrLessIsNoWaitAndTheLongestIsTwoToTheThirtyFirstLessOne)
{
    const std::pair<long long, long long> cases[] = {
        {LLONG_MIN, 0}, {LONG_MIN, 0}, {LONG_MIN / 2, 0}, {-1, 0}, {0, 0}, {1, 1}, {5000, 5000},
        {INT_MAX, INT_MAX}, {INT_MAX + 1LL, INT_MAX}, {LONG_MAX, INT_MAX}, {LLONG_MAX, INT_MAX}};
    for (const auto& [ms, wait] : cases)
        EXPECT_EQ(wait_ms(ms).count(), wait) << ms;
    // The longest wait still fits steady_clock's arithmetic.
    const auto later = std::chrono::steady_clock::now() + wait_ms(LLONG_MAX);
    EXPECT_GT(later, std::chrono::steady_clock::now());
}

} // namespace
