#include "core/change_signal.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/shared_state.h"
#include "core/wait_limit.h"

namespace {

// Guards the count; `work` is atomic and request_stop() notes a change
// after clearing it, so a waiter cannot miss the stop.
std::mutex changeMutex;
std::condition_variable changed;
std::uint64_t changes = 0;

// Guards the listener list, and is held while the listeners run, apart from
// changeMutex so that a listener never holds up a waiter.
std::mutex listenerMutex;
std::vector<std::function<void()>*> listeners;

} // namespace

void note_change()
{
    {
        std::lock_guard<std::mutex> lock(changeMutex);
        ++changes;
    }
    changed.notify_all();
    std::lock_guard<std::mutex> lock(listenerMutex);
    for (auto* onChange : listeners)
        (*onChange)();
}

std::uint64_t change_count()
{
    std::lock_guard<std::mutex> lock(changeMutex);
    return changes;
}

std::uint64_t wait_for_change(std::uint64_t seen, long ms)
{
    std::unique_lock<std::mutex> lock(changeMutex);
    if (ms > 0)
        changed.wait_for(lock, wait_ms(ms), [seen] { return changes != seen || !work.load(); });
    return changes;
}

ChangeListener::ChangeListener(std::function<void()> onChange)
    : onChange_(std::move(onChange))
{
    std::lock_guard<std::mutex> lock(listenerMutex);
    listeners.push_back(&onChange_);
}

ChangeListener::~ChangeListener()
{
    std::lock_guard<std::mutex> lock(listenerMutex);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), &onChange_), listeners.end());
}
