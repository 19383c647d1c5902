#include "support/tcp_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace testsupport {

std::string established_socket_inode(const std::string& address, int port)
{
    in_addr peer{};
    if (inet_pton(AF_INET, address.c_str(), &peer) != 1)
        return "";
    // /proc/net/tcp shows the address as the hex of its in-memory bytes.
    char remote[32];
    std::snprintf(remote, sizeof remote, "%08X:%04X", static_cast<unsigned>(peer.s_addr), static_cast<unsigned>(port));
    std::ifstream table("/proc/net/tcp");
    for (std::string line; std::getline(table, line);) {
        std::istringstream fields(line);
        std::string slot, local, rem, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> rem >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
        constexpr const char* kEstablished = "01";
        if (rem == remote && state == kEstablished && inode != "0")
            return inode;
    }
    return "";
}

} // namespace testsupport
