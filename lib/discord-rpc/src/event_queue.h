#pragma once

// Events recorded by the library thread for Discord_RunCallbacks.
// Thread-safe: the library thread pushes, the caller's thread takes; any
// thread may set the wake-up.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "reply_reader.h"

namespace discord_ipc {

struct Event {
    enum class Kind { Ready, Disconnected, Errored, PresenceAccepted };
    Kind kind;
    UserInfo user;       // Ready
    int code = 0;        // Disconnected, Errored
    std::string message; // Disconnected, Errored
};

class EventQueue {
public:
    // Beyond this many undelivered events the oldest are dropped, so a
    // caller that never runs callbacks cannot make the queue grow.
    static constexpr std::size_t kMaxPending = 64;

    // Records `event` under the next number (the first is 1), then runs the
    // wake-up, if one is set, on the pushing thread.
    void push(Event event);
    // The function push runs after each event, with `context`; null: none.
    // Once this returns the previous one is not run again.
    void set_wake(void (*wake)(void*), void* context);
    // The number of the newest event recorded so far; 0 before the first.
    uint64_t last_number();
    // Removes and returns the oldest event if its number is at most
    // `upTo`; nothing otherwise. Taking one at a time lets a caller deliver
    // the events recorded before a point in order, even when delivering one
    // takes more (nested Discord_RunCallbacks).
    std::optional<Event> take_oldest(uint64_t upTo);
    void clear();

private:
    std::mutex mutex_;
    // Guarded by mutex_:
    std::deque<std::pair<uint64_t, Event>> events_; // oldest first
    uint64_t lastNumber_ = 0;

    // Held while the wake-up runs, so set_wake can promise that the old one
    // has finished; apart from mutex_, so a wake-up may take events.
    std::mutex wakeMutex_;
    // Guarded by wakeMutex_:
    void (*wake_)(void*) = nullptr;
    void* wakeContext_ = nullptr;
};

} // namespace discord_ipc
