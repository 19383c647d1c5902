#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "support/process.h"
#include "support/shared_records.h"

namespace {

constexpr long kHour = 60L * 60 * 1000;

class ChangeSignal : public testsupport::SharedRecordsTest {};

TEST_F(ChangeSignal, AChangeMadeBeforeTheWaitEndsItAtOnce)
{
    const std::uint64_t seen = change_count();
    note_change(Change::link);
    // An hour-long wait that returned means the earlier change was seen.
    EXPECT_EQ(wait_for_change(seen, kHour), seen + 1);
}

TEST_F(ChangeSignal, AChangeFromAnotherThreadEndsALongWait)
{
    const std::uint64_t seen = change_count();
    auto waiter = std::async(std::launch::async, [seen] { return wait_for_change(seen, kHour); });
    note_change(Change::link);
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
        std::async(std::launch::async, [] { note_change(Change::link); }).get();
        EXPECT_EQ(calls.load(), 1);
        EXPECT_NE(ranOn, std::this_thread::get_id());
        EXPECT_EQ(countSeen, before + 1) << "the count has moved on when the listener runs";
        note_change(Change::link);
        EXPECT_EQ(calls.load(), 2);
    }
    note_change(Change::link);
    EXPECT_EQ(calls.load(), 2) << "a listener that has gone is not called";
}

// A listener runs only for what it follows; a stop is a change every
// listener that follows it sees, and a stop listener made after the stop
// runs at once.
TEST_F(ChangeSignal, ListenersRunForWhatTheyFollowAndEveryOneForTheStop)
{
    std::vector<std::string> heard;
    const auto hear = [&heard](const char* who) { return [&heard, who] { heard.emplace_back(who); }; };
    {
        const ChangeListener discovery(static_cast<unsigned>(Change::discovery), hear("discovery"));
        const ChangeListener linkOrDiscord(Change::link | Change::discord, hear("link or discord"));
        const ChangeListener every(hear("every"));
        const StopListener stop(hear("stop"));
        note_change(Change::link);
        EXPECT_EQ(heard, (std::vector<std::string>{"link or discord", "every"}));
        heard.clear();
        note_change(Change::discovery);
        EXPECT_EQ(heard, (std::vector<std::string>{"discovery", "every"}));
        heard.clear();
        const std::uint64_t before = change_count();
        request_stop();
        EXPECT_EQ(heard, (std::vector<std::string>{"every", "stop"}));
        EXPECT_GT(change_count(), before) << "a stop moves the count on";
        heard.clear();
        request_stop();
        EXPECT_TRUE(heard.empty()) << "a second stop is no news";
        const StopListener late(hear("late"));
        EXPECT_EQ(heard, std::vector<std::string>{"late"});
    }
}

} // namespace
