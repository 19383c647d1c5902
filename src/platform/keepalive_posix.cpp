#include "platform/keepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

namespace {

constexpr int kIdleSeconds = 10;
constexpr int kIntervalSeconds = 5;
constexpr int kProbeCount = 3;

void set_tcp_option(asio::ip::tcp::socket& socket, int name, int value)
{
    setsockopt(socket.native_handle(), IPPROTO_TCP, name, &value, sizeof value);
}

} // namespace

void enable_keepalive(asio::ip::tcp::socket& socket)
{
    asio::error_code ignored;
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    set_tcp_option(socket, TCP_KEEPIDLE, kIdleSeconds);
    set_tcp_option(socket, TCP_KEEPINTVL, kIntervalSeconds);
    set_tcp_option(socket, TCP_KEEPCNT, kProbeCount);
}
