#include "backoff.h"

#include <algorithm>

namespace discord_ipc {

Backoff::Backoff(uint32_t seed) : random_(seed) {}

std::chrono::milliseconds Backoff::next()
{
    // Up to a quarter more, so that clients started together drift apart.
    std::uniform_int_distribution<long long> jitter(0, current_.count() / 4);
    const std::chrono::milliseconds delay = std::min(kMax, current_ + std::chrono::milliseconds(jitter(random_)));
    current_ = std::min(kMax, current_ * 2);
    return delay;
}

void Backoff::reset()
{
    current_ = kFirst;
}

} // namespace discord_ipc
