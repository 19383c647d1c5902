#pragma once

#include <functional>

// The program's one wakeable pause. Every loop sleeps through pause_ms, so
// a stop request ends every pause at once instead of after a whole timer.

// Clears `work`, wakes every pause_ms and runs every StopListener's callback
// on the calling thread. Not async-signal-safe: it is called from the thread
// that waits for the interrupt, never from a signal handler.
void request_stop();

// Sleeps `ms` milliseconds, or less when `work` is or becomes false. Zero or
// less returns at once; a longer pause than wait_limit.h allows is cut to it. Returns the
// value of `work` on return.
bool pause_ms(long ms);

// For waits that pause_ms cannot end, such as a blocking connect: while the
// listener lives, request_stop() runs `onStop` once, on the thread that calls
// request_stop(). When `work` is already false, the constructor runs it at
// once on the constructing thread. The destructor waits for a callback that
// is running, so `onStop` may use whatever outlives the listener. `onStop`
// must be quick and must not call request_stop().
class StopListener {
public:
    explicit StopListener(std::function<void()> onStop);
    ~StopListener();
    StopListener(const StopListener&) = delete;
    StopListener& operator=(const StopListener&) = delete;

private:
    std::function<void()> onStop_;
};
