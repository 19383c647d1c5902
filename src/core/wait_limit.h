#pragma once

#include <chrono>
#include <climits>

// Every wait the program makes is bounded here. steady_clock's nanosecond
// arithmetic overflows for the largest longs, and Windows' waits take 32-bit
// millisecond counts, so no single wait is longer than 2^31-1 ms (about 24.8
// days); a configured value beyond that waits that long.
constexpr long long kLongestWaitMs = INT_MAX;

// The shortest pause between passes, in milliseconds: a smaller updateTimer
// is raised to it, and the handheld poller never pauses less, so that no
// loop spins against the handheld's small service or the Discord client.
constexpr long kShortestPauseMs = 100;

// `ms` as a wait: zero for zero or less, at most kLongestWaitMs.
constexpr std::chrono::milliseconds wait_ms(long long ms)
{
    return std::chrono::milliseconds(ms <= 0 ? 0 : ms > kLongestWaitMs ? kLongestWaitMs : ms);
}
