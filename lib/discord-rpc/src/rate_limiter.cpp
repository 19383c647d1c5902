#include "rate_limiter.h"

namespace discord_ipc {

RateLimiter::RateLimiter(std::chrono::milliseconds window) : window_(window) {}

RateLimiter::Clock::time_point RateLimiter::next_free(Clock::time_point now) const
{
    if (recent_.size() < kMaxSends)
        return now;
    return recent_.front() + window_;
}

void RateLimiter::record(Clock::time_point sentAt)
{
    recent_.push_back(sentAt);
    if (recent_.size() > kMaxSends)
        recent_.pop_front();
}

} // namespace discord_ipc
