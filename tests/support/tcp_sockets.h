#pragma once

#include <string>
#include <vector>

namespace testsupport {

// One TCP socket of a network namespace, as /proc/net/tcp lists it.
struct TcpSocket {
    std::string localAddress; // dotted IPv4
    unsigned localPort = 0;
    std::string remoteAddress;
    unsigned remotePort = 0;
    int state = 0; // kTcpEstablished, kTcpSynSent, ...
    std::string inode;
};
constexpr int kTcpEstablished = 1;
constexpr int kTcpSynSent = 2;

// The sockets that `table` (the text of /proc/net/tcp) lists, each once:
// the kernel writes the table in pieces while sockets come and go, so one
// read may list a socket twice.
std::vector<TcpSocket> tcp_sockets(const std::string& table);
// The same, from this process's namespace.
std::vector<TcpSocket> tcp_sockets();

// The inode of an established TCP socket on this machine whose peer is
// `address` (IPv4, dotted) port `port`, or empty when there is none. Lets a
// test find a program's connection by its inode in /proc/<pid>/fd without
// touching the program.
std::string established_socket_inode(const std::string& address, int port);

} // namespace testsupport
