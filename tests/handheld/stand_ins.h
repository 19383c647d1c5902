#pragma once

// Stand-ins for the handheld side of the link, each on its own loopback
// address and the handheld's port, so tests can run in parallel.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/process.h"

namespace handheldtest {

// The stand-in handheld (orvantel-handheld-sim) as a child process listening
// on `address`, port 51966.
class HandheldSim {
public:
    explicit HandheldSim(const std::string& address, const std::vector<std::string>& args = {});

    // Waits until it listens; false when it did not come up.
    bool listening();
    // Waits until it has logged at least `count` connections.
    bool wait_connections(std::size_t count, std::chrono::milliseconds deadline = testsupport::kDeadline);
    std::size_t connections() const;

    testsupport::Process process;
};

// A host on `address`, port 51966, that answers no connection: its listener's
// accept queue is full, so the kernel drops every further SYN and a connect
// waits until its own time limit.
class SilentHost {
public:
    explicit SilentHost(const std::string& address);
    ~SilentHost();
    SilentHost(const SilentHost&) = delete;
    SilentHost& operator=(const SilentHost&) = delete;

private:
    int listener_ = -1;
    int filler_ = -1;
};

// A peer on `address`, port 51966, that takes one connection and never
// sends on it. Once that connection is in, it stops listening, so that a
// stand-in handheld can take the address while the connection stays open.
class SilentPeer {
public:
    explicit SilentPeer(const std::string& address);
    ~SilentPeer();
    SilentPeer(const SilentPeer&) = delete;
    SilentPeer& operator=(const SilentPeer&) = delete;

    // Waits for the connection; false when none came before the deadline.
    bool accept_one(std::chrono::milliseconds deadline = testsupport::kDeadline);

private:
    int listener_ = -1;
    int connection_ = -1;
};

// Local ports of this machine's sockets in SYN-SENT towards address:51966,
// from /proc/net/tcp: connects in progress to a silent host.
std::vector<unsigned> syn_sent_ports(const std::string& address);

// A plain client of the stand-in: connects to address:51966, or -1.
int connect_to(const std::string& address);
// Reads until `size` bytes, end of stream or the deadline; what arrived.
std::string receive(int fd, std::size_t size, std::chrono::milliseconds deadline = testsupport::kDeadline);

} // namespace handheldtest
