#include "platform/keepalive.h"

#include <winsock2.h>
#include <mstcpip.h>

namespace {

constexpr ULONG kIdleMs = 10 * 1000;
constexpr ULONG kIntervalMs = 5 * 1000;
constexpr DWORD kProbeCount = 3;

// TCP_KEEPCNT of the Windows SDK (Windows 10 1703 and later); mingw-w64's
// headers do not have it yet. Older systems refuse it and send 10 probes.
constexpr int kTcpKeepCount = 16;

} // namespace

void enable_keepalive(asio::ip::tcp::socket& socket)
{
    // Turns keepalive on with both timers in one call.
    tcp_keepalive settings{};
    settings.onoff = 1;
    settings.keepalivetime = kIdleMs;
    settings.keepaliveinterval = kIntervalMs;
    DWORD returned = 0;
    WSAIoctl(socket.native_handle(), SIO_KEEPALIVE_VALS, &settings, sizeof settings, nullptr, 0, &returned,
             nullptr, nullptr);
    setsockopt(socket.native_handle(), IPPROTO_TCP, kTcpKeepCount, reinterpret_cast<const char*>(&kProbeCount),
               sizeof kProbeCount);
}
