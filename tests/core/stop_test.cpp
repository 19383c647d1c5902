#include <gtest/gtest.h>

#include <future>

#include "core/shared_state.h"
#include "core/stop.h"
#include "support/process.h"

namespace {

using namespace std::chrono_literals;

TEST(Pause, NonPositivePauseReturnsAtOnceWithTheRunFlag)
{
    work.store(true);
    EXPECT_TRUE(pause_ms(0));
    EXPECT_TRUE(pause_ms(-20));
}

TEST(Pause, StopEndsALongPauseAtOnce)
{
    work.store(true);
    auto sleeper = std::async(std::launch::async, [] { return pause_ms(60L * 60 * 1000); });
    auto hugeSleeper = std::async(std::launch::async, [] { return pause_ms(std::numeric_limits<long>::max()); });
    request_stop();
    ASSERT_EQ(sleeper.wait_for(testsupport::kDeadline), std::future_status::ready);
    ASSERT_EQ(hugeSleeper.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_FALSE(sleeper.get());
    EXPECT_FALSE(hugeSleeper.get());
    EXPECT_FALSE(pause_ms(60L * 60 * 1000)) << "a pause after the stop must not sleep";
    work.store(true);
}

} // namespace
