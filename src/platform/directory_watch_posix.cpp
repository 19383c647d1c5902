#include "platform/directory_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/wait_limit.h"

namespace {

using Clock = std::chrono::steady_clock;

// True when the events waiting on `fd` name `name`; reads them all.
bool names_file(int fd, const std::string& name)
{
    bool named = false;
    alignas(inotify_event) char events[4096];
    ssize_t bytes;
    while ((bytes = read(fd, events, sizeof events)) > 0) {
        for (ssize_t at = 0; at < bytes;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            // Events lost to a full queue may have named it.
            named = named || (event->mask & IN_Q_OVERFLOW) != 0 || (event->len > 0 && name == event->name);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return named;
}

} // namespace

DirectoryWatch::DirectoryWatch() : woken_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DirectoryWatch::~DirectoryWatch()
{
    if (watch_ >= 0)
        close(static_cast<int>(watch_));
    if (woken_ >= 0)
        close(static_cast<int>(woken_));
}

bool DirectoryWatch::open(const std::string& directory, const std::string& name, std::string& error)
{
    name_ = name;
    if (woken_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    const int fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    // A replacement by rename arrives as IN_MOVED_TO, a write in place as
    // IN_CLOSE_WRITE.
    if (inotify_add_watch(fd, directory.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR)
        < 0) {
        error = std::strerror(errno);
        close(fd);
        return false;
    }
    watch_ = fd;
    return true;
}

namespace {

// What a wait comes to without the means to be woken.
DirectoryWatch::Woken short_sleep(long ms)
{
    poll(nullptr, 0, static_cast<int>(std::min<long long>(wait_ms(ms).count(), kShortestPauseMs)));
    return DirectoryWatch::Woken::woken;
}

} // namespace

DirectoryWatch::Woken DirectoryWatch::wait(long ms)
{
    if (woken_ < 0)
        return short_sleep(ms);
    const Clock::time_point end = Clock::now() + wait_ms(ms);
    pollfd fds[2] = {{static_cast<int>(woken_), POLLIN, 0}, {static_cast<int>(watch_), POLLIN, 0}};
    const nfds_t count = watch_ >= 0 ? 2 : 1;
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now()).count();
        const int ready = poll(fds, count, static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno != EINTR)
            return short_sleep(ms);
        if (ready == 0)
            return Woken::timedOut;
        if (ready < 0)
            continue;
        if (fds[0].revents != 0) {
            std::uint64_t wakes = 0;
            (void)!read(static_cast<int>(woken_), &wakes, sizeof wakes);
            return Woken::woken;
        }
        // The other files of the directory (replaced beside it, written in
        // place) end no wait.
        if (names_file(static_cast<int>(watch_), name_))
            return Woken::fileChanged;
    }
}

void DirectoryWatch::wake()
{
    if (woken_ < 0)
        return;
    const std::uint64_t one = 1;
    (void)!write(static_cast<int>(woken_), &one, sizeof one);
}
