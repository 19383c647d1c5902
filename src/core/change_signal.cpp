#include "core/change_signal.h"

#include <condition_variable>
#include <mutex>

#include "core/shared_state.h"
#include "core/wait_limit.h"

namespace {

// Guards the count; `work` is atomic and request_stop() notes a change
// after clearing it, so a waiter cannot miss the stop.
std::mutex changeMutex;
std::condition_variable changed;
std::uint64_t changes = 0;

} // namespace

void note_change()
{
    {
        std::lock_guard<std::mutex> lock(changeMutex);
        ++changes;
    }
    changed.notify_all();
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
