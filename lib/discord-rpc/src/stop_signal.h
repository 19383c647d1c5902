#pragma once

// A one-way stop request that a worker can sleep on. Thread-safe: any
// thread may request; the worker checks or waits.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace discord_ipc {

class StopSignal {
public:
    void request();
    bool requested() const;
    // Sleeps until a stop is requested or `limit` passes; true when requested.
    bool wait_for(std::chrono::milliseconds limit) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool requested_ = false; // guarded by mutex_
};

} // namespace discord_ipc
