#pragma once

// One tray program per user: an exclusive flock on
// $XDG_RUNTIME_DIR/orvantel-tray.lock, held until the process ends. The
// runtime directory is the user's own (mode 0700, per login seat), so no
// other user can take or hold the lock, and the kernel lets go of it when
// the program dies however it ends. It needs no session bus, so a tray
// program without one is still the only one.

#include <string>

class InstanceLock {
public:
    enum class State {
        kFirst,        // this process holds the lock
        kAnotherRuns,  // another process holds it
        kUnavailable,  // no runtime directory, or the file cannot be opened
    };

    InstanceLock();
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const { return state_; }
    // Why the lock is unavailable; empty otherwise.
    const std::string& reason() const { return reason_; }

private:
    int fd_ = -1;
    State state_ = State::kUnavailable;
    std::string reason_;
};
