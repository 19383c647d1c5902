#pragma once

// A thread's one place to wait: for a file of one directory to change
// (directory_watch_posix.cpp with inotify, directory_watch_win.cpp with a
// change notification), for another thread's wake(), or for a time to pass,
// so a reader follows a file another program replaces without polling it
// and still hears what the program itself tells it.
//
// One thread calls wait(); any thread may call wake().

#include <cstdint>
#include <string>

class DirectoryWatch {
public:
    enum class Woken { fileChanged, woken, timedOut };

    // Ready for wake() and timed waits; no file is watched until open().
    DirectoryWatch();
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Starts watching the file `name` in `directory` (UTF-8), which must
    // exist; false with the reason in `error`.
    bool open(const std::string& directory, const std::string& name, std::string& error);

    // Blocks for at most `ms` milliseconds (within wait_limit.h's bound)
    // until the watched file is created, renamed or removed, or (Linux)
    // closed after a write, or wake() is called. A wake() made while no one
    // waits ends the next wait; wakes and changes that come together may end
    // one wait. On Windows, whose notification names no file, any file's
    // name change in the directory ends it. Without the means to be woken
    // (no descriptor could be made) it waits at most kShortestPauseMs
    // (wait_limit.h) and returns `woken`: a stop is still heard soon, and
    // nothing spins.
    Woken wait(long ms);

    // Ends the wait in progress, or the next one.
    void wake();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t watch_ = kNone; // an inotify descriptor, or a change-notification HANDLE
    std::intptr_t woken_ = kNone; // an eventfd, or an auto-reset event HANDLE
    std::string name_;
};
