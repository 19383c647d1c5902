#include "platform/net_interfaces.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/if_arp.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <map>

namespace {

// What netlink says about one link: its hardware type and its kind (the
// driver: "veth", "bridge", "tun", "wireguard", ...). /sys/class/net would
// show the links of the namespace sysfs was mounted in, not ours.
struct LinkFacts {
    unsigned short type = 0;
    std::string driver;
};

std::string link_kind(const rtattr* linkInfo)
{
    int room = static_cast<int>(RTA_PAYLOAD(linkInfo));
    for (auto* attr = static_cast<const rtattr*>(RTA_DATA(linkInfo)); RTA_OK(attr, room); attr = RTA_NEXT(attr, room))
        if (attr->rta_type == IFLA_INFO_KIND)
            return std::string(static_cast<const char*>(RTA_DATA(attr)),
                               strnlen(static_cast<const char*>(RTA_DATA(attr)), RTA_PAYLOAD(attr)));
    return "";
}

// Every link by name, from one RTM_GETLINK dump; empty when netlink fails.
std::map<std::string, LinkFacts> link_facts()
{
    std::map<std::string, LinkFacts> links;
    const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return links;
    struct {
        nlmsghdr header;
        ifinfomsg body;
    } request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ifi_family = AF_UNSPEC;
    if (send(fd, &request, sizeof request, 0) < 0) {
        close(fd);
        return links;
    }
    alignas(nlmsghdr) char buffer[32768];
    bool done = false;
    while (!done) {
        // The kernel answers at once; the limit only guards against a dump that never ends.
        pollfd ready{fd, POLLIN, 0};
        if (poll(&ready, 1, 1000) <= 0)
            break;
        const ssize_t size = recv(fd, buffer, sizeof buffer, 0);
        if (size <= 0)
            break;
        int room = static_cast<int>(size);
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, room);
             message = NLMSG_NEXT(message, room)) {
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                done = true;
                break;
            }
            if (message->nlmsg_type != RTM_NEWLINK)
                continue;
            const auto* info = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
            LinkFacts facts;
            facts.type = info->ifi_type;
            std::string name;
            int attrRoom = static_cast<int>(IFLA_PAYLOAD(message));
            for (auto* attr = IFLA_RTA(info); RTA_OK(attr, attrRoom); attr = RTA_NEXT(attr, attrRoom)) {
                if (attr->rta_type == IFLA_IFNAME)
                    name.assign(static_cast<const char*>(RTA_DATA(attr)),
                                strnlen(static_cast<const char*>(RTA_DATA(attr)), RTA_PAYLOAD(attr)));
                else if (attr->rta_type == IFLA_LINKINFO)
                    facts.driver = link_kind(attr);
            }
            if (!name.empty())
                links[name] = facts;
        }
    }
    close(fd);
    return links;
}

LinkKind kind_of(unsigned flags, const LinkFacts& facts)
{
    if (flags & IFF_LOOPBACK || facts.type == ARPHRD_LOOPBACK)
        return LinkKind::loopback;
    if (facts.driver == "tun" || facts.driver == "wireguard" || facts.driver == "ipip" || facts.driver == "gre"
        || facts.driver == "sit" || facts.driver == "vti")
        return LinkKind::tunnel;
    if (flags & IFF_POINTOPOINT || facts.type == ARPHRD_PPP)
        return LinkKind::pointToPoint;
    switch (facts.type) {
    case ARPHRD_ETHER:
    case ARPHRD_IEEE80211:
        return LinkKind::ethernet;
    case ARPHRD_NONE:
    case ARPHRD_TUNNEL:
    case ARPHRD_TUNNEL6:
    case ARPHRD_IPGRE:
    case ARPHRD_SIT:
        return LinkKind::tunnel;
    default:
        return LinkKind::other;
    }
}

int prefix_length(const sockaddr* netmask)
{
    if (!netmask || netmask->sa_family != AF_INET)
        return 0;
    const std::uint32_t mask = ntohl(reinterpret_cast<const sockaddr_in*>(netmask)->sin_addr.s_addr);
    return __builtin_popcount(mask);
}

} // namespace

std::vector<NetInterface> list_ipv4_interfaces()
{
    std::vector<NetInterface> interfaces;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0)
        return interfaces;
    const auto links = link_facts();
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        NetInterface link;
        link.name = entry->ifa_name;
        const auto facts = links.find(link.name);
        const LinkFacts known = facts == links.end() ? LinkFacts{} : facts->second;
        link.driver = known.driver;
        link.kind = kind_of(entry->ifa_flags, known);
        link.up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        link.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        link.prefixLength = prefix_length(entry->ifa_netmask);
        interfaces.push_back(link);
    }
    freeifaddrs(all);
    return interfaces;
}
