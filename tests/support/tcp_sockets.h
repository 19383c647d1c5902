#pragma once

#include <string>

namespace testsupport {

// The inode of an established TCP socket on this machine whose peer is
// `address` (IPv4, dotted) port `port`, as /proc/net/tcp lists it, or empty
// when there is none. Lets a test find a program's connection by its inode
// in /proc/<pid>/fd without touching the program.
std::string established_socket_inode(const std::string& address, int port);

} // namespace testsupport
