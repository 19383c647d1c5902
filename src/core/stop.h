#pragma once

// The program's one wakeable pause. Every loop sleeps through pause_ms, so
// a stop request ends every pause at once instead of after a whole timer.

// Clears `work` and wakes every pause_ms. Not async-signal-safe: it is called
// from the thread that waits for the interrupt, never from a signal handler.
void request_stop();

// Sleeps `ms` milliseconds, or less when `work` is or becomes false. Zero or
// less returns at once; pauses beyond 2^31-1 ms are cut to that. Returns the
// value of `work` on return.
bool pause_ms(long ms);
