#pragma once

// The system's IPv4 neighbour table, the addresses whose hardware address
// the computer has learnt (neighbours_posix.cpp: /proc/net/arp;
// neighbours_win.cpp: GetIpNetTable2). Reading it sends nothing.

#include <cstdint>
#include <string>
#include <vector>

struct Neighbour {
    std::uint32_t address = 0; // host byte order
    std::string hardware;      // "aa:bb:cc:dd:ee:ff", lower case
};

// The entries with a known hardware address; empty when the table cannot
// be read.
std::vector<Neighbour> read_neighbours();
