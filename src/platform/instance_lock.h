#pragma once

// One Orvantel per user, whichever of its programs runs (the console
// program, or a tray program): two would publish to one presence, and
// stopping either would clear what the other still shows. The first to
// start holds a lock that records which program it is and its process id;
// a second start learns both and ends. The system lets go of the lock
// however the holder ends.
//
// Linux: an exclusive flock on $XDG_RUNTIME_DIR/orvantel.lock, the user's
// own folder (mode 0700, per login seat), the holder's name and process id
// in the file. Windows: a mutex in the global namespace named after the
// user's security id (two users on one machine each have their own, the
// same user's second session finds the first), and the holder's record in
// a small shared memory section of the session.

#include <optional>
#include <string>

#include "core/instance_record.h"

class InstanceLock {
public:
    enum class State {
        kFirst,       // this process holds the lock
        kAnotherRuns, // another process holds it
        kUnavailable, // the lock cannot be had: no one can be told apart
    };

    // Takes the lock for `program`, the name a second start is told ("the
    // tray program"); a second start's text is already_running_text(holder()).
    explicit InstanceLock(const std::string& program);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // Why the lock is unavailable; empty otherwise.
    const std::string& reason() const { return reason_; }
    // With kAnotherRuns, the holder as it recorded itself; nothing when it
    // has not written its record yet.
    const std::optional<InstanceHolder>& holder() const { return holder_; }

private:
    State state_ = State::kUnavailable;
    std::string reason_;
    std::optional<InstanceHolder> holder_;
#ifdef _WIN32
    void* mutex_ = nullptr;
    void* record_ = nullptr;
#else
    int fd_ = -1;
#endif
};
