#pragma once

// Waits for the files of one directory to change (directory_watch_posix.cpp
// with inotify, directory_watch_win.cpp with a change notification), so a
// reader follows a file another program replaces without polling it.
//
// One thread calls wait(); any thread may call wake().

#include <cstdint>
#include <string>

class DirectoryWatch {
public:
    DirectoryWatch();
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch&) = delete;
    DirectoryWatch& operator=(const DirectoryWatch&) = delete;

    // Starts watching the file `name` in `directory` (UTF-8), which must
    // exist; false with the reason in `error`.
    bool open(const std::string& directory, const std::string& name, std::string& error);

    // Blocks until the file is created, renamed or removed, or (Linux)
    // closed after a write (true), or wake() has been called (false, now and
    // at every later call). Changes that come together may end one wait. On
    // Windows, whose notification names no file, any file's name change in
    // the directory ends it.
    bool wait();

    // Ends the wait in progress and every later one.
    void wake();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t watch_ = kNone; // an inotify descriptor, or a change-notification HANDLE
    std::intptr_t woken_ = kNone; // an eventfd, or a manual-reset event HANDLE
    std::string name_;
};
