#pragma once

// At most kMaxSends sends in any window (kWindow in the product): the
// Discord client silently drops activity updates beyond 5 in 20 seconds.

#include <chrono>
#include <cstddef>
#include <deque>

namespace discord_ipc {

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::size_t kMaxSends = 5;
    static constexpr std::chrono::seconds kWindow{20};

    // `window` other than kWindow only for tests, which cannot wait 20 s.
    explicit RateLimiter(std::chrono::milliseconds window = kWindow);

    // The earliest time at which a send keeps within the limit (`now` or
    // earlier when a slot is free).
    Clock::time_point next_free(Clock::time_point now) const;
    void record(Clock::time_point sentAt);

private:
    std::chrono::milliseconds window_;
    std::deque<Clock::time_point> recent_; // the last kMaxSends sends, oldest first
};

} // namespace discord_ipc
