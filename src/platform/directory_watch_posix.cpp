#include "platform/directory_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool DirectoryWatch::wait()
{
    if (watch_ < 0 || woken_ < 0)
        return false;
    pollfd fds[2] = {{static_cast<int>(woken_), POLLIN, 0}, {static_cast<int>(watch_), POLLIN, 0}};
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (fds[0].revents != 0)
            return false;
        // The other files of the directory (replaced beside it, written in
        // place) end no wait.
        bool named = false;
        alignas(inotify_event) char events[4096];
        ssize_t bytes;
        while ((bytes = read(static_cast<int>(watch_), events, sizeof events)) > 0) {
            for (ssize_t at = 0; at < bytes;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                named = named || (event->len > 0 && name_ == event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        if (named)
            return true;
    }
}

void DirectoryWatch::wake()
{
    if (woken_ < 0)
        return;
    const std::uint64_t one = 1;
    (void)!write(static_cast<int>(woken_), &one, sizeof one);
}
