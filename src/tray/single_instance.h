#pragma once

// One background program per user: a named mutex in the global namespace,
// named after the user's security id, so two users on one machine (fast
// user switching, remote sessions) each have their own, while the same
// user's second start, from the Run value or a double-click, finds the
// first.

#include <windows.h>

class SingleInstance {
public:
    // Creates or opens the mutex. The first instance keeps it in existence
    // until its destructor; later ones only learn that it exists.
    SingleInstance();
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when another instance of this user was first.
    bool another_runs() const { return anotherRuns_; }

private:
    HANDLE mutex_ = nullptr;
    bool anotherRuns_ = false;
};
