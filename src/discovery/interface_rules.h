#pragma once

// Which interfaces discovery sweeps: every IPv4 interface that is up and has
// an address, except loopback, point-to-point links and adapters that are
// plainly virtual. One table holds the rules; a link is judged by what it is
// called and what it is, not by its driver alone (inside a container the
// real network arrives through a veth named eth0).

#include <string>

#include "platform/net_interfaces.h"

// Why `link` is not swept ("loopback", "virtual adapter docker0", ...), or
// empty when it is a LAN to sweep.
std::string excluded_because(const NetInterface& link);
