#include "core/stop.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

#include "core/shared_state.h"

namespace {

// Guards nothing but the wake-up: `work` itself is atomic.
std::mutex stopMutex;
std::condition_variable stopped;

} // namespace

void request_stop()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        work.store(false);
    }
    stopped.notify_all();
}

bool pause_ms(long ms)
{
    if (ms <= 0)
        return work.load();
    // chrono's nanosecond arithmetic overflows for the largest longs.
    if (ms > INT_MAX)
        ms = INT_MAX;
    std::unique_lock<std::mutex> lock(stopMutex);
    stopped.wait_for(lock, std::chrono::milliseconds(ms), [] { return !work.load(); });
    return work.load();
}
