#include "platform/net_interfaces.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include "base/wide_text.h"

namespace {

// Windows may leave a name out.
std::string utf8(const wchar_t* text)
{
    return text ? utf8_from_wide(text) : std::string();
}

LinkKind kind_of(DWORD type)
{
    switch (type) {
    case IF_TYPE_ETHERNET_CSMACD:
    case IF_TYPE_IEEE80211:
        return LinkKind::ethernet;
    case IF_TYPE_SOFTWARE_LOOPBACK:
        return LinkKind::loopback;
    case IF_TYPE_TUNNEL:
        return LinkKind::tunnel;
    case IF_TYPE_PPP:
        return LinkKind::pointToPoint;
    default:
        return LinkKind::other;
    }
}

} // namespace

std::vector<NetInterface> list_ipv4_interfaces()
{
    std::vector<NetInterface> interfaces;
    constexpr ULONG kFlags = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;
    // The list may grow between the size query and the call: a few tries.
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
        buffer.resize(size);
        result = GetAdaptersAddresses(AF_INET, kFlags, nullptr,
                                      reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
    }
    if (result != NO_ERROR)
        return interfaces;
    for (auto* adapter = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); adapter; adapter = adapter->Next) {
        for (auto* unicast = adapter->FirstUnicastAddress; unicast; unicast = unicast->Next) {
            const sockaddr* address = unicast->Address.lpSockaddr;
            if (!address || address->sa_family != AF_INET)
                continue;
            NetInterface link;
            link.name = utf8(adapter->FriendlyName);
            link.description = utf8(adapter->Description);
            link.kind = kind_of(adapter->IfType);
            link.up = adapter->OperStatus == IfOperStatusUp;
            link.address = ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
            link.prefixLength = unicast->OnLinkPrefixLength;
            interfaces.push_back(link);
        }
    }
    return interfaces;
}
