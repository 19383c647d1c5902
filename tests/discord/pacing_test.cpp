#include <gtest/gtest.h>

#include "backoff.h"
#include "rate_limiter.h"

namespace {

using namespace std::chrono_literals;
using discord_ipc::Backoff;
using discord_ipc::RateLimiter;

TEST(RateLimiter, FiveSendsInAnyTwentySeconds)
{
    RateLimiter limiter;
    const auto t0 = RateLimiter::Clock::time_point() + 1000s;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(limiter.next_free(t0 + i * 1s), t0 + i * 1s) << "send " << i;
        limiter.record(t0 + i * 1s);
    }
    // The sixth waits until the first leaves the window, then the second...
    EXPECT_EQ(limiter.next_free(t0 + 5s), t0 + 20s);
    limiter.record(t0 + 20s);
    EXPECT_EQ(limiter.next_free(t0 + 20s), t0 + 21s);
    // A quiet spell frees every slot.
    EXPECT_LE(limiter.next_free(t0 + 100s), t0 + 100s);
}

TEST(Backoff, DoublesWithAtMostAQuarterJitterUpToTheCapAndResets)
{
    for (std::uint32_t seed : {1u, 7u, 12345u}) {
        Backoff backoff(seed);
        std::chrono::milliseconds base = Backoff::kFirst;
        for (int attempt = 0; attempt < 12; ++attempt) {
            const auto delay = backoff.next();
            EXPECT_GE(delay, base) << "seed " << seed << " attempt " << attempt;
            EXPECT_LE(delay, std::min(Backoff::kMax, base + base / 4)) << "seed " << seed << " attempt " << attempt;
            base = std::min(Backoff::kMax, base * 2);
        }
        EXPECT_EQ(base, Backoff::kMax);
        backoff.reset();
        const auto first = backoff.next();
        EXPECT_GE(first, Backoff::kFirst);
        EXPECT_LE(first, Backoff::kFirst + Backoff::kFirst / 4);
    }
}

} // namespace
