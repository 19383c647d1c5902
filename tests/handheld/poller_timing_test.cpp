// The poller's arithmetic on the configured timings, at the extremes of
// long: the same tables run as a Windows program, where long has 32 bits.

#include <gtest/gtest.h>

#include <climits>

#include "handheld/poller.h"

namespace {

TEST(PauseLeft, NeverNegativeAndNoPauseForZeroOrLess)
{
    struct Case {
        long pauseMs;
        long long elapsedMs;
        long left;
    };
    const Case cases[] = {
        {LONG_MIN, 0, 0}, {LONG_MIN, 1, 0}, {LONG_MIN, 5000, 0}, {LONG_MIN, LLONG_MAX, 0},
        {LONG_MIN / 2, 1, 0}, {LONG_MIN / 2, 5000, 0},
        {-1, 0, 0}, {-1, 1, 0},
        {0, 0, 0}, {0, 7, 0},
        {5000, 0, 5000}, {5000, 1200, 3800}, {5000, 5000, 0}, {5000, 9000, 0}, {5000, LLONG_MAX, 0},
        {LONG_MAX, 0, LONG_MAX}, {LONG_MAX, 1, LONG_MAX - 1}, {LONG_MAX, LLONG_MAX, 0},
        // A clock that stepped back does not lengthen the pause.
        {5000, -3, 5000}, {LONG_MAX, LLONG_MIN, LONG_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pause_left_ms(c.pauseMs, c.elapsedMs), c.left) << "pause " << c.pauseMs << ", elapsed " << c.elapsedMs;
}

TEST(VitaReadDeadline, IsTheLargerOfFifteenSecondsAndThreePausesWithinTheLongestWait)
{
    const std::pair<long, long long> cases[] = {
        {LONG_MIN, 15000}, {LONG_MIN / 2, 15000}, {-1, 15000}, {0, 15000}, {5000, 15000}, {5001, 15003},
        {6000, 18000}, {3600000, 10800000},
        // Three pauses overflow a 32-bit long from here on.
        {INT_MAX / 3 + 1, INT_MAX}, {LONG_MAX / 2, INT_MAX}, {LONG_MAX, INT_MAX}};
    for (const auto& [pauseMs, deadlineMs] : cases)
        EXPECT_EQ(vita_read_deadline(pauseMs).count(), deadlineMs) << "pause " << pauseMs;
}

} // namespace
