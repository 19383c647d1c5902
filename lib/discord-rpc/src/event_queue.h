#pragma once

// Events recorded by the library thread for Discord_RunCallbacks.
// Thread-safe: the library thread pushes, the caller's thread takes.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "reply_reader.h"

namespace discord_ipc {

struct Event {
    enum class Kind { Ready, Disconnected, Errored };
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

    void push(Event event);
    // Everything recorded so far, oldest first; the queue is left empty.
    std::deque<Event> take_all();
    void clear();

private:
    std::mutex mutex_;
    std::deque<Event> events_; // guarded by mutex_
};

} // namespace discord_ipc
