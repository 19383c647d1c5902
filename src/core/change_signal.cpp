#include "core/change_signal.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "core/shared_state.h"
#include "core/wait_limit.h"

namespace {

// Guards the count. `work` is atomic; request_stop() clears it before it
// moves the count on under this lock, so no waiter can miss the stop.
std::mutex changeMutex;
std::condition_variable changed;
std::uint64_t changes = 0;

// Guards the listener list, and is held while the listeners run, apart from
// changeMutex so that a listener never holds up a waiter.
std::mutex listenerMutex;
std::vector<ChangeListener*> listeners;

void wake_waiters()
{
    {
        std::lock_guard<std::mutex> lock(changeMutex);
        ++changes;
    }
    changed.notify_all();
}

} // namespace

void ChangeListener::tell(Change what)
{
    wake_waiters();
    // Under the lock, so a listener cannot be destroyed while its callback
    // runs, nor one made now miss a stop: it sees `work` false already.
    std::lock_guard<std::mutex> lock(listenerMutex);
    for (ChangeListener* listener : listeners)
        if (listener->follows_ & static_cast<unsigned>(what))
            listener->onChange_();
}

void note_change(Change what)
{
    ChangeListener::tell(what);
}

void request_stop()
{
    if (work.exchange(false))
        ChangeListener::tell(Change::stop);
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

bool pause_ms(long ms)
{
    if (ms <= 0)
        return work.load();
    std::unique_lock<std::mutex> lock(changeMutex);
    changed.wait_for(lock, wait_ms(ms), [] { return !work.load(); });
    return work.load();
}

ChangeListener::ChangeListener(std::function<void()> onChange) : ChangeListener(kEveryChange, std::move(onChange)) {}

ChangeListener::ChangeListener(unsigned follows, std::function<void()> onChange)
    : follows_(follows), onChange_(std::move(onChange))
{
    attach(false);
}

ChangeListener::ChangeListener(std::function<void()> onStop, RunIfStopped)
    : follows_(static_cast<unsigned>(Change::stop)), onChange_(std::move(onStop))
{
    attach(true);
}

void ChangeListener::attach(bool runIfStopped)
{
    std::lock_guard<std::mutex> lock(listenerMutex);
    if (runIfStopped && !work.load())
        onChange_();
    else
        listeners.push_back(this);
}

ChangeListener::~ChangeListener()
{
    std::lock_guard<std::mutex> lock(listenerMutex);
    listeners.erase(std::remove(listeners.begin(), listeners.end(), this), listeners.end());
}
