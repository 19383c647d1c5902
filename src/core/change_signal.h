#pragma once

#include <cstdint>
#include <functional>

// The program's one wake-up. Every writer of a shared record
// (shared_state.h) notes what it changed after its write, outside the
// record's own lock; a reader that shows or sends the records waits with
// wait_for_change() instead of sleeping its whole pause, so it follows a
// change at once and still wakes once per pause when nothing changes. A
// stop is a change every waiter and every listener sees: it ends every
// wait_for_change() and pause_ms() at once.
//
// Thread-safe: any thread may call any of these.

// What a change was about, for listeners that follow only some of it. Bits
// of one mask.
enum class Change : unsigned {
    link = 1u << 0,      // the handheld link record
    discovery = 1u << 1, // the discovery record: the address in use, the search
    discord = 1u << 2,   // the Discord user or notice, or an event the library queued
    settings = 1u << 3,  // what the user chose while running: the pause, a warning learnt late
    art = 1u << 4,       // cover art found for a game
    stop = 1u << 5,      // `work` has gone false
};
// Every bit up to the last, Change::stop.
constexpr unsigned kEveryChange = (static_cast<unsigned>(Change::stop) << 1) - 1;

constexpr unsigned operator|(Change a, Change b)
{
    return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}

// Moves the change count on, wakes every wait, and runs the listeners that
// follow `what`. Never Change::stop: request_stop() is the one way to stop.
void note_change(Change what);

// The current change count, to pass to the first wait_for_change().
std::uint64_t change_count();

// Returns as soon as the change count differs from `seen`, `ms` milliseconds
// have passed (within wait_limit.h's bound; zero or less returns at once) or
// `work` is false, whichever comes first. Returns the change count then; a
// caller passes it as `seen` to its next wait, so a change made while it
// was busy ends that wait at once.
std::uint64_t wait_for_change(std::uint64_t seen, long ms);

// Clears `work`, moves the change count on, wakes every wait and runs every
// listener that follows Change::stop, on the calling thread, once. Not
// async-signal-safe: it is called from the thread that waits for the
// interrupt, never from a signal handler.
void request_stop();

// Sleeps `ms` milliseconds, or less when `work` is or becomes false. Zero or
// less returns at once; a longer pause than wait_limit.h allows is cut to
// it. Returns the value of `work` on return.
bool pause_ms(long ms);

// For a reader that waits in a loop of its own (a window's message loop, an
// io_context) rather than in wait_for_change(): while the listener lives,
// every change it follows runs `onChange` on the thread that noted it,
// after the count has moved on. `onChange` must be quick (post a message,
// say) and must not note a change or stop. The destructor waits for a
// callback that is running, so `onChange` may use whatever outlives the
// listener.
class ChangeListener {
public:
    // Follows every change, the stop included.
    explicit ChangeListener(std::function<void()> onChange);
    // Follows the changes whose bits are in `follows`.
    ChangeListener(unsigned follows, std::function<void()> onChange);
    ~ChangeListener();
    ChangeListener(const ChangeListener&) = delete;
    ChangeListener& operator=(const ChangeListener&) = delete;

protected:
    // A listener to the stop alone that runs at once, on the constructing
    // thread, when `work` is false already.
    struct RunIfStopped {};
    ChangeListener(std::function<void()> onStop, RunIfStopped);

private:
    friend void note_change(Change what);
    friend void request_stop();
    // Wakes every wait and runs the listeners that follow `what`.
    static void tell(Change what);
    void attach(bool runIfStopped);

    const unsigned follows_;
    std::function<void()> onChange_;
};

// For waits that pause_ms cannot end, such as a blocking connect: while the
// listener lives, request_stop() runs `onStop` once, on the thread that
// calls request_stop(); when `work` is already false, the constructor runs
// it at once on the constructing thread.
class StopListener : public ChangeListener {
public:
    explicit StopListener(std::function<void()> onStop) : ChangeListener(std::move(onStop), RunIfStopped{}) {}
};
