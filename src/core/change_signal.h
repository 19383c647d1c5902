#pragma once

#include <cstdint>
#include <functional>

// Tells the readers of the shared records (shared_state.h) that one of them
// has changed. Every writer calls note_change() after its write, outside the
// record's own lock; a reader that shows or sends the records waits with
// wait_for_change() instead of sleeping its whole pause, so it follows a
// change at once and still wakes once per pause when nothing changes. A stop
// request wakes every waiter too.
//
// Thread-safe: any thread may call either function.

// Moves the change count on and wakes every wait_for_change().
void note_change();

// The current change count, to pass to the first wait_for_change().
std::uint64_t change_count();

// Returns as soon as the change count differs from `seen`, `ms` milliseconds
// have passed (within wait_limit.h's bound; zero or less returns at once) or
// `work` is false, whichever comes first. Returns the change count then; a
// caller passes it as `seen` to its next wait, so a change made while it
// was busy ends that wait at once.
std::uint64_t wait_for_change(std::uint64_t seen, long ms);

// For a reader that waits in a loop of its own (a window's message loop)
// rather than in wait_for_change(): while the listener lives, every
// note_change() runs `onChange` on the thread that noted the change, after
// moving the count on. `onChange` must be quick (post a message, say) and
// must not call note_change(). The destructor waits for a callback that is
// running, so `onChange` may use whatever outlives the listener.
class ChangeListener {
public:
    explicit ChangeListener(std::function<void()> onChange);
    ~ChangeListener();
    ChangeListener(const ChangeListener&) = delete;
    ChangeListener& operator=(const ChangeListener&) = delete;

private:
    std::function<void()> onChange_;
};
