#include "transport.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "endpoint_watch.h"
#include "socket_discovery.h"

namespace discord_ipc {

namespace {

#ifdef MSG_NOSIGNAL
constexpr int kSendFlags = MSG_NOSIGNAL;
#else
constexpr int kSendFlags = 0; // SO_NOSIGPIPE is set on the socket instead
#endif

bool set_flags(int fd)
{
    return fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) == 0 && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

int connect_unix(const std::string& path)
{
    sockaddr_un address{};
    if (path.size() >= sizeof(address.sun_path))
        return -1;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
#ifdef SO_NOSIGPIPE
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_NOSIGPIPE, &on, sizeof on);
#endif
    // Non-blocking before connecting: a server with a full backlog counts as
    // absent instead of stalling the thread.
    if (!set_flags(fd) || connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

int poll_for(pollfd* fds, nfds_t count, std::chrono::milliseconds limit)
{
    const auto ms = std::max<long long>(0, std::min<long long>(limit.count(), 1 << 30));
    int ready;
    do
        ready = poll(fds, count, static_cast<int>(ms));
    while (ready < 0 && errno == EINTR);
    return ready;
}

} // namespace

std::vector<std::string> endpoint_names()
{
    return ipc_socket_paths(ipc_base_dir(std::getenv));
}

bool endpoint_accepts(const std::string& name)
{
    const int fd = connect_unix(name);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

struct Transport::Impl {
    int socket = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    bool wokenInWrite = false;        // a wake-up drained by a write, for the next wait()
    EndpointWatch watch;              // armed while no endpoint accepts

    // Empties the wake-up pipe; true when it held a wake-up.
    bool drain_wake_pipe()
    {
        char drain[64];
        bool any = false;
        while (read(wakeRead, drain, sizeof drain) > 0)
            any = true;
        return any;
    }
};

Transport::Transport() : impl_(std::make_unique<Impl>())
{
    int fds[2];
    if (pipe(fds) != 0) {
        wakeFailure_ = std::string("cannot create the wake-up pipe: ") + std::strerror(errno);
        return;
    }
    impl_->wakeRead = fds[0];
    impl_->wakeWrite = fds[1];
    set_flags(fds[0]);
    set_flags(fds[1]);
}

Transport::~Transport()
{
    close();
    if (impl_->wakeRead >= 0)
        ::close(impl_->wakeRead);
    if (impl_->wakeWrite >= 0)
        ::close(impl_->wakeWrite);
}

bool Transport::open()
{
    close();
    const std::string base = ipc_base_dir(std::getenv);
    const std::vector<std::string> paths = ipc_socket_paths(base);
    // Watching starts before the look, so a socket made just after it is seen.
    impl_->watch.arm(ipc_socket_dirs(base), paths);
    for (const std::string& path : paths) {
        impl_->socket = connect_unix(path);
        if (impl_->socket >= 0) {
            impl_->watch.disarm();
            return true;
        }
    }
    return false;
}

void Transport::close()
{
    if (impl_->socket >= 0) {
        ::close(impl_->socket);
        impl_->socket = -1;
    }
}

bool Transport::write_all(std::string_view bytes, std::chrono::milliseconds limit)
{
    if (impl_->socket < 0)
        return false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + limit;
    bool stopSeen = false;
    while (!bytes.empty()) {
        const ssize_t sent = send(impl_->socket, bytes.data(), bytes.size(), kSendFlags);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return false;
        if (!stopSeen && stopped_.load()) {
            stopSeen = true;
            deadline = std::min(deadline, Clock::now() + kStoppedWriteLimit);
        }
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return false;
        // The socket and the wake-up pipe; without a pipe, the socket in
        // slices short enough that a stop() is still seen soon.
        pollfd fds[2] = {{impl_->socket, POLLOUT, 0}, {impl_->wakeRead, POLLIN, 0}};
        if (impl_->wakeRead < 0)
            left = std::min(left, kUnwokenWaitLimit);
        if (poll_for(fds, 2, left) < 0)
            return false;
        if ((fds[1].revents & POLLIN) && impl_->drain_wake_pipe())
            impl_->wokenInWrite = true;
    }
    return true;
}

long Transport::read_some(char* buffer, std::size_t size)
{
    if (impl_->socket < 0)
        return -1;
    ssize_t got;
    do
        got = recv(impl_->socket, buffer, size, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
        return kNothingYet;
    return static_cast<long>(got);
}

Transport::WaitResult Transport::wait(std::chrono::milliseconds limit)
{
    if (impl_->wokenInWrite) {
        impl_->wokenInWrite = false;
        return WaitResult::Woken;
    }
    // poll() skips entries with a negative descriptor: without a wake-up
    // pipe only the socket is watched, for a bounded time.
    pollfd fds[2] = {{impl_->wakeRead, POLLIN, 0}, {impl_->socket, POLLIN, 0}};
    if (impl_->wakeRead < 0)
        limit = std::min(limit, kUnwokenWaitLimit);
    if (poll_for(fds, 2, limit) <= 0)
        return WaitResult::TimedOut;
    if (fds[0].revents & POLLIN) {
        impl_->drain_wake_pipe();
        return WaitResult::Woken;
    }
    return WaitResult::Readable;
}

Transport::WaitResult Transport::wait_for_endpoint(std::chrono::milliseconds limit)
{
    const int watch = impl_->watch.descriptor();
    if (watch < 0 || impl_->socket >= 0)
        return wait(limit);
    if (impl_->wakeRead < 0)
        limit = std::min(limit, kUnwokenWaitLimit);
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    for (;;) {
        // Files other than Discord's come and go in the runtime folder: the
        // wait goes on through them.
        pollfd fds[2] = {{impl_->wakeRead, POLLIN, 0}, {watch, POLLIN, 0}};
        if (poll_for(fds, 2, std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now())) <= 0)
            return WaitResult::TimedOut;
        if (fds[0].revents & POLLIN) {
            impl_->drain_wake_pipe();
            return WaitResult::Woken;
        }
        if (!(fds[1].revents & POLLIN))
            return WaitResult::TimedOut;
        if (impl_->watch.endpoint_may_have_appeared())
            return WaitResult::EndpointMayBeThere;
    }
}

void Transport::wake()
{
    if (impl_->wakeWrite < 0)
        return;
    const char byte = 1;
    // A full pipe already holds a wake-up; nothing is lost.
    [[maybe_unused]] const ssize_t ignored = write(impl_->wakeWrite, &byte, 1);
}

} // namespace discord_ipc
