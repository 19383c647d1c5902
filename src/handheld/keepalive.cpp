#include "handheld/keepalive.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

namespace {

constexpr int kIdleSeconds = 10;
constexpr int kIntervalSeconds = 5;
constexpr int kProbeCount = 3;

[[maybe_unused]] void set_tcp_option(asio::ip::tcp::socket& socket, int name, int value)
{
#ifdef _WIN32
    const DWORD option = static_cast<DWORD>(value);
    setsockopt(socket.native_handle(), IPPROTO_TCP, name, reinterpret_cast<const char*>(&option), sizeof option);
#else
    setsockopt(socket.native_handle(), IPPROTO_TCP, name, &value, sizeof value);
#endif
}

} // namespace

void enable_keepalive(asio::ip::tcp::socket& socket)
{
    asio::error_code ignored;
    socket.set_option(asio::socket_base::keep_alive(true), ignored);
    // Windows 10 1709 and later define the same per-socket options.
#if defined(TCP_KEEPIDLE)
    set_tcp_option(socket, TCP_KEEPIDLE, kIdleSeconds);
#endif
#if defined(TCP_KEEPINTVL)
    set_tcp_option(socket, TCP_KEEPINTVL, kIntervalSeconds);
#endif
#if defined(TCP_KEEPCNT)
    set_tcp_option(socket, TCP_KEEPCNT, kProbeCount);
#endif
}
