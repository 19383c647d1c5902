#include "sim_endpoint.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "core/terminal_text.h"
#include "socket_discovery.h"

namespace {

bool make_address(const std::string& path, sockaddr_un& address)
{
    if (path.size() >= sizeof(address.sun_path))
        return false;
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// True when a server accepts connections on `path`.
bool someone_listens(const sockaddr_un& address)
{
    const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool listening = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return listening;
}

int poll_ms(std::optional<std::chrono::milliseconds> limit)
{
    if (!limit)
        return -1;
    return static_cast<int>(std::max<long long>(0, std::min<long long>(limit->count(), 1 << 30)));
}

} // namespace

struct SimEndpoint::Impl {
    std::string path;
    int listenFd = -1;
    int stopFd = -1;
    bool ownsSocketFile = false;
    int nextId = 1;
    std::map<int, int> connections; // id -> descriptor
    std::set<int> unread;           // ids of connections no longer read
};

SimEndpoint::SimEndpoint() : impl_(std::make_unique<Impl>())
{
    // A client or a reader of standard output that goes away must not end
    // the stand-in.
    std::signal(SIGPIPE, SIG_IGN);
}

SimEndpoint::~SimEndpoint()
{
    for (const auto& [id, fd] : impl_->connections)
        ::close(fd);
    if (impl_->listenFd >= 0)
        ::close(impl_->listenFd);
    if (impl_->stopFd >= 0)
        ::close(impl_->stopFd);
    if (impl_->ownsSocketFile)
        unlink(impl_->path.c_str());
}

bool SimEndpoint::watch_stop_requests()
{
    // The stop signals are read from a descriptor in the poll loop rather
    // than run as a handler, so none can slip in unnoticed between two polls.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    impl_->stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    return impl_->stopFd >= 0;
}

bool SimEndpoint::listen(const std::string& path)
{
    const std::string shown = terminal_safe(path);
    sockaddr_un address;
    if (!make_address(path, address)) {
        std::fprintf(stderr, "orvantel-discord-sim: socket path too long: %s\n", shown.c_str());
        return false;
    }
    struct stat existing;
    if (lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            std::fprintf(stderr, "orvantel-discord-sim: %s exists and is not a socket\n", shown.c_str());
            return false;
        }
        if (someone_listens(address)) {
            std::fprintf(stderr, "orvantel-discord-sim: %s is in use by a running Discord client or stand-in\n",
                         shown.c_str());
            return false;
        }
        unlink(path.c_str()); // stale: its server is gone
    }
    impl_->listenFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (impl_->listenFd < 0 || bind(impl_->listenFd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        std::fprintf(stderr, "orvantel-discord-sim: cannot listen on %s: %s\n", shown.c_str(), std::strerror(errno));
        return false;
    }
    impl_->path = path;
    impl_->ownsSocketFile = true;
    if (::listen(impl_->listenFd, 16) != 0) {
        std::fprintf(stderr, "orvantel-discord-sim: cannot listen on %s: %s\n", shown.c_str(), std::strerror(errno));
        return false;
    }
    return true;
}

SimEndpoint::Ready SimEndpoint::wait(std::optional<std::chrono::milliseconds> limit)
{
    std::vector<pollfd> fds = {{impl_->stopFd, POLLIN, 0}, {impl_->listenFd, POLLIN, 0}};
    std::vector<int> ids;
    for (const auto& [id, fd] : impl_->connections) {
        if (impl_->unread.count(id))
            continue;
        fds.push_back({fd, POLLIN, 0});
        ids.push_back(id);
    }
    Ready ready;
    if (poll(fds.data(), fds.size(), poll_ms(limit)) < 0) {
        // Only a signal outside the stop set interrupts; anything else is
        // beyond repair.
        ready.stop = errno != EINTR;
        return ready;
    }
    if (fds[0].revents) {
        ready.stop = true;
        return ready;
    }
    if (fds[1].revents & POLLIN) {
        const int fd = accept(impl_->listenFd, nullptr, nullptr);
        if (fd >= 0) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
            impl_->connections[impl_->nextId] = fd;
            ready.connected.push_back(impl_->nextId++);
        }
    }
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (fds[i + 2].revents)
            ready.readable.push_back(ids[i]);
    return ready;
}

long SimEndpoint::read(int id, char* buffer, std::size_t size)
{
    const auto found = impl_->connections.find(id);
    if (found == impl_->connections.end())
        return -1;
    const ssize_t got = recv(found->second, buffer, size, 0);
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
        return kNothingYet;
    return static_cast<long>(got);
}

bool SimEndpoint::write(int id, std::string_view bytes, std::chrono::milliseconds limit)
{
    const auto found = impl_->connections.find(id);
    if (found == impl_->connections.end())
        return false;
    const int fd = found->second;
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        pollfd writable{fd, POLLOUT, 0};
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && poll(&writable, 1, poll_ms(limit)) > 0)
            continue;
        return false;
    }
    return true;
}

void SimEndpoint::stop_reading(int id)
{
    impl_->unread.insert(id);
}

bool SimEndpoint::peer_gone(int id)
{
    const auto found = impl_->connections.find(id);
    if (found == impl_->connections.end())
        return true;
    // No events asked for: only a hang-up or an error is reported.
    pollfd state{found->second, 0, 0};
    return poll(&state, 1, 0) > 0 && (state.revents & (POLLHUP | POLLERR));
}

void SimEndpoint::close(int id)
{
    impl_->unread.erase(id);
    const auto found = impl_->connections.find(id);
    if (found == impl_->connections.end())
        return;
    ::close(found->second);
    impl_->connections.erase(found);
}

std::string default_endpoint_name()
{
    return discord_ipc::ipc_base_dir(std::getenv) + "/discord-ipc-0";
}
