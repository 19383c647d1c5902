#pragma once

// Test support: the process-wide records (core/shared_state.h) as at
// program start, for every test that reads or writes them. Header-only: a
// test that uses them links the core already.

#include <gtest/gtest.h>

#include <mutex>

#include "core/change_signal.h"
#include "core/shared_state.h"

namespace testsupport {

// Every shared record back to its value at program start.
inline void reset_shared_records()
{
    work.store(true);
    sharingPaused.store(false);
    {
        std::lock_guard<std::mutex> lock(linkLock);
        vitaLink = LinkState{};
    }
    {
        std::lock_guard<std::mutex> lock(userLock);
        user = UserData{};
    }
    {
        std::lock_guard<std::mutex> lock(noticeLock);
        discordNotice.clear();
    }
    {
        std::lock_guard<std::mutex> lock(lateWarningsLock);
        lateWarnings.clear();
    }
    std::lock_guard<std::mutex> lock(discoveryLock);
    discovery = DiscoveryStatus{};
}

// The fixture of such tests: each begins, and leaves the next test, with
// the records as at program start.
class SharedRecordsTest : public testing::Test {
protected:
    void SetUp() override { reset_shared_records(); }
    void TearDown() override { reset_shared_records(); }
};

// Replaces the link record as its writer would (the tests stand in for the
// poller), and tells the readers.
template <typename Write>
void write_link_record(Write write)
{
    {
        std::lock_guard<std::mutex> lock(linkLock);
        write(vitaLink);
    }
    note_change(Change::link);
}

} // namespace testsupport
