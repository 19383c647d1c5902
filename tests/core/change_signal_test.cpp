#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/stop.h"
#include "support/process.h"
#include "support/shared_records.h"

namespace {

constexpr long kHour = 60L * 60 * 1000;

class ChangeSignal : public testsupport::SharedRecordsTest {};

TEST_F(ChangeSignal, AChangeMadeBeforeTheWaitEndsItAtOnce)
{
    const std::uint64_t seen = change_count();
    note_change();
    // An hour-long wait that returned means the earlier change was seen.
    EXPECT_EQ(wait_for_change(seen, kHour), seen + 1);
}

TEST_F(ChangeSignal, AChangeFromAnotherThreadEndsALongWait)
{
    const std::uint64_t seen = change_count();
    auto waiter = std::async(std::launch::async, [seen] { return wait_for_change(seen, kHour); });
    note_change();
    ASSERT_EQ(waiter.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_GT(waiter.get(), seen);
}

TEST_F(ChangeSignal, NothingChangingWaitsTheWholeLimit)
{
    const std::uint64_t seen = change_count();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(wait_for_change(seen, 50), seen);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    EXPECT_EQ(wait_for_change(seen, 0), seen) << "a limit of zero returns at once";
}

TEST_F(ChangeSignal, AStopEndsAWaitAtOnce)
{
    const std::uint64_t seen = change_count();
    std::promise<void> waiting;
    auto waiter = std::async(std::launch::async, [&] {
        waiting.set_value();
        return wait_for_change(seen, kHour);
    });
    waiting.get_future().wait();
    request_stop();
    ASSERT_EQ(waiter.wait_for(testsupport::kDeadline), std::future_status::ready);
    EXPECT_EQ(wait_for_change(change_count(), kHour), change_count()) << "a wait after the stop must not sleep";
}

TEST(ChangeListener, RunsOnTheNotingThreadForEachChangeWhileItLives)
{
    std::atomic<int> calls{0};
    std::thread::id ranOn;
    std::uint64_t countSeen = 0;
    {
        ChangeListener listener([&] {
            ranOn = std::this_thread::get_id();
            countSeen = change_count();
            ++calls;
        });
        const std::uint64_t before = change_count();
        std::async(std::launch::async, [] { note_change(); }).get();
        EXPECT_EQ(calls.load(), 1);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_EQ(countSeen, before + 1) << "the count has moved on when the listener runs";
        note_change();
        EXPECT_EQ(calls.load(), 2);
    }
    note_change();
    EXPECT_EQ(calls.load(), 2) << "a listener that has gone is not called";
}

} // namespace
