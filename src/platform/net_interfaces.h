#pragma once

// The computer's IPv4 interfaces as the platform reports them
// (net_interfaces_posix.cpp: netlink and getifaddrs; net_interfaces_win.cpp:
// GetAdaptersAddresses). Facts only: which of them discovery may sweep is
// decided by discovery/interface_rules.h.

#include <cstdint>
#include <string>
#include <vector>

// What a link is, as far as the platform tells it.
enum class LinkKind {
    ethernet,     // an Ethernet-like card, wired or wireless (also a veth or bridge)
    loopback,
    tunnel,       // tun, tap, WireGuard, IP-in-IP and other tunnels
    pointToPoint, // PPP and other links with one peer
    other,        // anything the platform does not name
};

// One IPv4 address of one interface.
struct NetInterface {
    std::string name;        // Linux: the link's name; Windows: the adapter's friendly name (UTF-8)
    std::string description; // Windows: the adapter's description; Linux: empty
    std::string driver;      // Linux: the link's kind ("veth", "bridge", "tun", ...); empty for a card
    LinkKind kind = LinkKind::other;
    bool up = false;
    std::uint32_t address = 0; // host byte order
    int prefixLength = 0;
};

// Every IPv4 address of every interface, up or not; empty when the platform
// cannot be asked.
std::vector<NetInterface> list_ipv4_interfaces();
