// The poller's arithmetic on the configured timings, at the extremes of
// long: the same tables run as a Windows program, where long has 32 bits.

#include <gtest/gtest.h>

#include <climits>

#include "handheld/poller.h"

namespace {

TEST(VitaPause, NeverShorterThanTheFloorNorLongerThanTheLongestWait)
{
    const std::pair<long, long long> cases[] = {
        {LONG_MIN, 100}, {LONG_MIN / 2, 100}, {-1, 100}, {0, 100}, {1, 100}, {99, 100}, {100, 100}, {101, 101},
        {5000, 5000}, {INT_MAX, INT_MAX}, {LONG_MAX, INT_MAX}};
    for (const auto& [pauseMs, pause] : cases)
        EXPECT_EQ(vita_pause_ms(pauseMs).count(), pause) << "pause " << pauseMs;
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
