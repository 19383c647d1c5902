#include "platform/neighbours.h"

#include <arpa/inet.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "base/ascii.h"

// /proc/net/arp: a header line, then per entry
//   IP address  HW type  Flags  HW address  Mask  Device
// with flags 0x2 (ATF_COM) once the hardware address is known.
std::vector<Neighbour> read_neighbours()
{
    std::vector<Neighbour> neighbours;
    std::ifstream table("/proc/net/arp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string address, type, flags, hardware;
        if (!(fields >> address >> type >> flags >> hardware))
            continue;
        in_addr parsed{};
        if (inet_pton(AF_INET, address.c_str(), &parsed) != 1 || (std::strtoul(flags.c_str(), nullptr, 16) & 0x2) == 0)
            continue;
        hardware = ascii_lower(hardware);
        if (hardware.size() != 17 || hardware == "00:00:00:00:00:00")
            continue;
        neighbours.push_back(Neighbour{ntohl(parsed.s_addr), hardware});
    }
    return neighbours;
}
