#include "support/tcp_sockets.h"

#include <fstream>
#include <set>
#include <sstream>
#include <tuple>

namespace testsupport {

namespace {

// "0100007F:CAFE": the address as the hex of its in-memory (network order)
// bytes, the port in hex. False when it is not in that form.
bool parse_endpoint(const std::string& text, std::string& address, unsigned& port)
{
    if (text.size() != 13 || text[8] != ':')
        return false;
    try {
        const unsigned long bytes = std::stoul(text.substr(0, 8), nullptr, 16);
        port = static_cast<unsigned>(std::stoul(text.substr(9), nullptr, 16));
        address = std::to_string(bytes & 0xFF) + "." + std::to_string((bytes >> 8) & 0xFF) + "."
            + std::to_string((bytes >> 16) & 0xFF) + "." + std::to_string(bytes >> 24);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

} // namespace

std::vector<TcpSocket> tcp_sockets(const std::string& table)
{
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line); // header
    std::vector<TcpSocket> sockets;
    std::set<std::tuple<std::string, unsigned, std::string, unsigned>> seen;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        TcpSocket socket;
        if (!parse_endpoint(local, socket.localAddress, socket.localPort)
            || !parse_endpoint(remote, socket.remoteAddress, socket.remotePort))
            continue;
        socket.state = std::stoi(state, nullptr, 16);
        socket.inode = inode;
        if (seen.insert({socket.localAddress, socket.localPort, socket.remoteAddress, socket.remotePort}).second)
            sockets.push_back(socket);
    }
    return sockets;
}

std::vector<TcpSocket> tcp_sockets()
{
    std::ifstream file("/proc/net/tcp");
    std::ostringstream table;
    table << file.rdbuf();
    return tcp_sockets(table.str());
}

std::string established_socket_inode(const std::string& address, int port)
{
    for (const TcpSocket& socket : tcp_sockets())
        if (socket.remoteAddress == address && socket.remotePort == static_cast<unsigned>(port)
            && socket.state == kTcpEstablished && socket.inode != "0")
            return socket.inode;
    return "";
}

} // namespace testsupport
