#pragma once

// One thread that owns the writes to the standard streams, so that no other
// thread waits for a reader that does not read (a terminal stopped with
// Ctrl-S, a paused pager, a console window with a selection in it).
//
// Callers hand over text and return at once; it is written in the order
// handed over. At most one frame waits: a newer frame takes the place of one
// not yet written, so a stalled stream costs only frames that nobody could
// have seen. At most kMaxLines lines wait beside it; past that the oldest is
// dropped. No lock is held while the thread writes. The thread starts with
// the first text handed over: a stream nothing is written to (standard
// error of a run without warnings, until its stop) costs no thread.
//
// Thread contract: show_frame and write_line may be called from any thread;
// finish from the owner's thread only.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include "platform/console.h"

class ConsoleWriter {
public:
    // Lines that may wait behind a stalled stream before the oldest goes.
    static constexpr std::size_t kMaxLines = 64;

    // `terminal`: standard output is a terminal, and every frame is drawn on
    // a cleared screen. Otherwise a frame equal to the last one written is
    // not written again, and does not wake the thread.
    explicit ConsoleWriter(bool terminal);
    // finish(kDefaultGrace) unless finish has run.
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    static constexpr std::chrono::milliseconds kDefaultGrace{1000};

    // Queues `frame` for standard output, in place of a frame that still
    // waits.
    void show_frame(std::string frame);

    // Queues `line`, to which a newline is added, for `stream`.
    void write_line(StandardStream stream, std::string line);

    // Writes what waits and ends the thread. True when that took less than
    // `grace`; otherwise the thread, stuck in a write, is left to itself and
    // ends with the process, and whatever waits is dropped. A later call
    // only tells how the first one ended.
    bool finish(std::chrono::milliseconds grace);

private:
    struct State;
    // Under the state's mutex: the first text starts the thread.
    void start_if_idle();

    std::shared_ptr<State> state_; // shared with the thread, which may outlive this object
    std::thread thread_;           // set once, under the state's mutex, when it starts
    bool finishCalled_ = false;    // the owner's thread only
};
