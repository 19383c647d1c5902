#pragma once

#include <atomic>
#include <functional>
#include <thread>

// Orderly stop on the platform's interrupts (interrupt_posix.cpp,
// interrupt_win.cpp): each one is handed to the root's handler.
//
// Owns the delivery of the stop signals for the life of main.
//
// On POSIX, the constructor blocks SIGINT, SIGTERM and SIGHUP (the terminal
// was closed) in the calling thread; made before any other thread exists,
// every thread inherits the mask and a
// signal stays pending instead of killing the process. start() then
// runs a thread that takes these signals through a signal descriptor and
// calls the handler in ordinary thread context, where waking the pauses is
// safe. The same thread sleeps on standard output too, when asked to, so
// that nothing has to look at it once a pass.
// A stop signal that comes while `stopping` says the program is already
// stopping (a second Ctrl-C, say) ends the process at once by that signal's
// default action.
// The destructor wakes and joins the thread.
//
// On Windows the constructor installs a console control handler, which
// Windows runs on a thread of its own for each event; an event before
// start() is held until then. Ctrl+C and Ctrl+Break stop in order as SIGINT
// does, and a second one ends the process at once. Closing the console,
// logging off and shutting down stop in order too, and the handler holds
// Windows back (for at most 5 s) until the destructor reports main's stop
// done, since Windows ends the process as soon as the handler returns.
class InterruptWatcher {
public:
    InterruptWatcher();
    ~InterruptWatcher();
    InterruptWatcher(const InterruptWatcher&) = delete;
    InterruptWatcher& operator=(const InterruptWatcher&) = delete;

    // Starts taking signals; a signal that arrived since construction is
    // handled at once. `onSignal` gets the signal number; `stopping` tells
    // whether an orderly stop is already under way. Both run on the
    // watcher's thread (POSIX) or on Windows' console event thread.
    // `onOutputLost`, when given, runs once on the watcher's thread when
    // standard output is a pipe or socket whose reader has gone
    // (`orvantel | head -1` after head has ended) and no stop is under way.
    // On Windows a write to a pipe without reader just fails, and it never
    // runs.
    void start(std::function<void(int)> onSignal, std::function<bool()> stopping,
               std::function<void()> onOutputLost = {});

private:
    void watch();
    void take(int sig);

    std::function<void(int)> onSignal_;
    std::function<bool()> stopping_;
    std::function<void()> onOutputLost_;
    std::atomic<bool> closing_{false};
    std::thread thread_;
};
