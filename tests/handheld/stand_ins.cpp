#include "handheld/stand_ins.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "support/tcp_sockets.h"

namespace handheldtest {

namespace {

constexpr int kPort = 51966;

sockaddr_in handheld_address(const std::string& address)
{
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(kPort);
    if (inet_pton(AF_INET, address.c_str(), &where.sin_addr) != 1)
        throw std::invalid_argument("not an IPv4 address: " + address);
    return where;
}

} // namespace

HandheldSim::HandheldSim(const std::string& address, const std::vector<std::string>& args)
    : process([&] {
          testsupport::ProcessOptions options;
          options.argv = {testsupport::bin_path("orvantel-handheld-sim"), "--listen", address};
          options.argv.insert(options.argv.end(), args.begin(), args.end());
          return options;
      }())
{
}

bool HandheldSim::listening()
{
    return process.wait_output_contains("Listening on ");
}

bool HandheldSim::wait_connections(std::size_t count, std::chrono::milliseconds deadline)
{
    return process.wait_output([count](const std::string& out) { return testsupport::count_of(out, " sent ") >= count; },
                               deadline);
}

std::size_t HandheldSim::connections() const
{
    return testsupport::count_of(process.output(), " sent ");
}

SilentHost::SilentHost(const std::string& address)
{
    const sockaddr_in where = handheld_address(address);
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || listen(listener_, 0) != 0)
        throw std::runtime_error("SilentHost cannot listen on " + address);
    // A backlog of 0 holds one connection; this one fills it for good.
    filler_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(filler_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
        throw std::runtime_error("SilentHost cannot fill its queue");
}

SilentHost::~SilentHost()
{
    close(filler_);
    close(listener_);
}

SilentPeer::SilentPeer(const std::string& address)
{
    const sockaddr_in where = handheld_address(address);
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0 || listen(listener_, 1) != 0)
        throw std::runtime_error("SilentPeer cannot listen on " + address);
}

SilentPeer::~SilentPeer()
{
    if (connection_ >= 0)
        close(connection_);
    if (listener_ >= 0)
        close(listener_);
}

bool SilentPeer::accept_one(std::chrono::milliseconds deadline)
{
    pollfd ready{listener_, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(deadline.count())) != 1)
        return false;
    connection_ = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    close(listener_);
    listener_ = -1;
    return connection_ >= 0;
}

std::vector<unsigned> syn_sent_ports(const std::string& address)
{
    std::vector<unsigned> ports;
    for (const testsupport::TcpSocket& socket : testsupport::tcp_sockets())
        if (socket.remoteAddress == address && socket.remotePort == static_cast<unsigned>(kPort) && socket.state == testsupport::kTcpSynSent)
            ports.push_back(socket.localPort);
    return ports;
}

int connect_to(const std::string& address)
{
    const sockaddr_in where = handheld_address(address);
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string receive(int fd, std::size_t size, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    std::string received;
    while (received.size() < size) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) <= 0)
            break;
        char buffer[1024];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - received.size()));
        if (n <= 0)
            break;
        received.append(buffer, static_cast<std::size_t>(n));
    }
    return received;
}

} // namespace handheldtest
