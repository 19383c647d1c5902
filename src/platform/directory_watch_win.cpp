#include "platform/directory_watch.h"

#include <windows.h>

#include <algorithm>

#include "base/wide_text.h"
#include "core/wait_limit.h"

namespace {

HANDLE handle_of(std::intptr_t value)
{
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

DirectoryWatch::DirectoryWatch()
{
    // Auto-reset: a wake ends one wait.
    const HANDLE event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (event)
        woken_ = reinterpret_cast<std::intptr_t>(event);
}

DirectoryWatch::~DirectoryWatch()
{
    if (watch_ != kNone)
        FindCloseChangeNotification(handle_of(watch_));
    if (woken_ != kNone)
        CloseHandle(handle_of(woken_));
}

bool DirectoryWatch::open(const std::string& directory, const std::string& name, std::string& error)
{
    name_ = name;
    if (woken_ == kNone) {
        error = "error " + std::to_string(GetLastError());
        return false;
    }
    // Names only: the state files are replaced by a rename, while the log
    // and the journal beside them, which are written in place, wake nothing.
    const HANDLE change =
        FindFirstChangeNotificationW(wide_from_utf8(directory).c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    if (change == INVALID_HANDLE_VALUE) {
        error = "error " + std::to_string(GetLastError());
        return false;
    }
    watch_ = reinterpret_cast<std::intptr_t>(change);
    return true;
}

DirectoryWatch::Woken DirectoryWatch::wait(long ms)
{
    const auto limit = static_cast<DWORD>(wait_ms(ms).count());
    if (woken_ == kNone) {
        Sleep(std::min<DWORD>(limit, kShortestPauseMs));
        return Woken::woken;
    }
    const HANDLE handles[2] = {handle_of(woken_), handle_of(watch_)};
    const DWORD which = WaitForMultipleObjects(watch_ != kNone ? 2 : 1, handles, FALSE, limit);
    if (which == WAIT_TIMEOUT)
        return Woken::timedOut;
    if (which == WAIT_OBJECT_0 + 1) {
        // Armed again for the next change before the reader looks; one that
        // cannot be is given up, as it would stay signalled.
        if (!FindNextChangeNotification(handle_of(watch_))) {
            FindCloseChangeNotification(handle_of(watch_));
            watch_ = kNone;
        }
        return Woken::fileChanged;
    }
    if (which != WAIT_OBJECT_0)
        Sleep(std::min<DWORD>(limit, kShortestPauseMs));
    return Woken::woken;
}

void DirectoryWatch::wake()
{
    if (woken_ != kNone)
        SetEvent(handle_of(woken_));
}
