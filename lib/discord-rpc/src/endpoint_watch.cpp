#include "endpoint_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace discord_ipc {

namespace {

// A socket is made (IN_CREATE) or moved into place; a folder likewise.
constexpr uint32_t kWatchedChanges = IN_CREATE | IN_MOVED_TO | IN_ONLYDIR;

} // namespace

EndpointWatch::~EndpointWatch()
{
    disarm();
}

bool EndpointWatch::arm(const std::vector<std::string>& dirs, const std::vector<std::string>& sockets)
{
    if (fd_ < 0)
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0)
        return false;
    names_.clear();
    names_.insert(dirs.begin(), dirs.end());
    names_.insert(sockets.begin(), sockets.end());
    // Adding a folder watched already changes nothing; a folder made since
    // the last call is watched from now on. Folders that do not exist yet
    // are seen when their parent gets them.
    for (const std::string& dir : dirs) {
        const int watch = inotify_add_watch(fd_, dir.c_str(), kWatchedChanges);
        if (watch >= 0)
            watched_[watch] = dir;
    }
    // What happened before this call is seen by the look that follows it.
    endpoint_may_have_appeared();
    return true;
}

void EndpointWatch::disarm()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    watched_.clear();
}

bool EndpointWatch::endpoint_may_have_appeared()
{
    if (fd_ < 0)
        return false;
    alignas(inotify_event) char buffer[4096];
    bool appeared = false;
    for (;;) {
        ssize_t got;
        do
            got = read(fd_, buffer, sizeof buffer);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return appeared;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                appeared = true;
                continue;
            }
            const auto folder = watched_.find(event->wd);
            if (folder == watched_.end())
                continue;
            if (event->mask & IN_IGNORED) {
                watched_.erase(folder); // the folder went; its parent sees it come back
                continue;
            }
            if (event->len > 0 && names_.count(folder->second + "/" + event->name))
                appeared = true;
        }
    }
}

} // namespace discord_ipc
