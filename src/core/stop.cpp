#include "core/stop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/wait_limit.h"

namespace {

// Guards the wake-up and the listener list: `work` itself is atomic.
std::mutex stopMutex;
std::condition_variable stopped;
std::vector<std::function<void()>*> listeners;

} // namespace

void request_stop()
{
    {
        std::lock_guard<std::mutex> lock(stopMutex);
        if (!work.exchange(false))
            return;
        // Under the lock, so a listener cannot be destroyed while its callback runs.
        for (auto* onStop : listeners)
            (*onStop)();
        stopped.notify_all();
    }
    // Readers waiting for a change stop waiting too.
    note_change();
}

bool pause_ms(long ms)
{
    if (ms <= 0)
        return work.load();
    std::unique_lock<std::mutex> lock(stopMutex);
    stopped.wait_for(lock, wait_ms(ms), [] { return !work.load(); });
    return work.load();
}

StopListener::StopListener(std::function<void()> onStop)
    : onStop_(std::move(onStop))
{
    std::lock_guard<std::mutex> lock(stopMutex);
    if (!work.load())
        onStop_();
    else
        listeners.push_back(&onStop_);
}

StopListener::~StopListener()
{
    std::lock_guard<std::mutex> lock(stopMutex);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), &onStop_), listeners.end());
}
