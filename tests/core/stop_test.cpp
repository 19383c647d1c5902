#include <gtest/gtest.h>

#include <future>

#include "core/shared_state.h"
#include "core/change_signal.h"
#include "support/process.h"
#include "support/shared_records.h"

namespace {

using namespace std::chrono_literals;

class Pause : public testsupport::SharedRecordsTest {};

TEST_F(Pause, NonPositivePauseReturnsAtOnceWithTheRunFlag)
{
    EXPECT_TRUE(pause_ms(0));
    EXPECT_TRUE(pause_ms(-20));
}

TEST_F(Pause, StopEndsALongPauseAtOnce)
{
    // Each sleeper says when it is about to pause; the stop comes after both,
    // so only the wake-up can end their pauses.
    std::promise<void> sleeping;
    std::promise<void> hugeSleeping;
    auto sleeper = std::async(std::launch::async, [&] {
        sleeping.set_value();
        return pause_ms(60L * 60 * 1000);
    });
    auto hugeSleeper = std::async(std::launch::async, [&] {
        hugeSleeping.set_value();
        return pause_ms(std::numeric_limits<long>::max());
    });
    sleeping.get_future().wait();
    hugeSleeping.get_future().wait();
    request_stop();
    ASSERT_EQ(sleeper.wait_for(testsupport::kDeadline), std::future_status::ready);
    ASSERT_EQ(hugeSleeper.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_FALSE(sleeper.get());
    EXPECT_FALSE(hugeSleeper.get());
    EXPECT_FALSE(pause_ms(60L * 60 * 1000)) << "a pause after the stop must not sleep";
}

} // namespace
