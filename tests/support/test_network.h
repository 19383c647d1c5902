#pragma once

// Test support: a small LAN built from network namespaces, from which no
// packet can leave. The program runs in a namespace of its own ("the
// computer") whose only links are the ones a test adds:
//
//   computer ns                  segment ns              device ns (one each)
//   lan0 10.50.1.1/24 ──veth──── uplink ─ br0 ─┬─veth─── eth0 10.50.1.20/24
//                                              └─veth─── eth0 10.50.1.30/24
//
// Each segment is a bridge in a namespace of its own, reached from the
// computer through a veth named as the test chooses (lan0, eth0, docker0,
// ...). Each device is a namespace with one link to the bridge, its own
// hardware address and one address; a stand-in runs inside it on 0.0.0.0, so
// moving the device (move_device: delete its address and add another on
// the same link) leaves the stand-in serving. An address with no device
// answers nothing (no ARP reply: a connect runs into its limit); a device
// with nothing listening refuses (RST). A tun or tap link in the computer
// is held open by orvantel-test-tun, which counts the packets routed into it.
//
// IPv6 is off in every namespace, so the only packets on a link are the ones
// a program sends: packets_into() counts them. Namespaces are made with
// `ip netns` (root, as the tests and CI run) and named after the test
// process, and removed, with everything running inside, on destruction.
// Start programs inside with in_computer() or in_device() as their argv
// prefix.

#include <memory>
#include <string>
#include <vector>

#include "support/process.h"

namespace testsupport {

class TestNetwork {
public:
    // Throws std::runtime_error when namespaces cannot be made; available()
    // tells beforehand.
    TestNetwork();
    ~TestNetwork();
    TestNetwork(const TestNetwork&) = delete;
    TestNetwork& operator=(const TestNetwork&) = delete;

    // Whether this machine lets the tests make namespaces (root, ip, nsenter).
    static bool available();

    struct Segment {
        std::string ns;
        std::string link; // the computer's end
        std::string cidr; // its address
    };
    struct Device {
        std::string ns;
        std::string cidr;
        std::string hardware;
    };

    // A segment reached through `link` in the computer, which gets `cidr`
    // ("10.50.1.1/24").
    Segment add_segment(const std::string& link, const std::string& cidr);
    // A device on `segment` with `cidr` and `hardware` ("02:00:00:00:01:20").
    Device add_device(const Segment& segment, const std::string& cidr, const std::string& hardware);
    // The device leaves its address for `cidr` on the same link.
    void move_device(Device& device, const std::string& cidr);
    // Whether the kernel offers tun and tap links (/dev/net/tun).
    static bool tun_available();
    // A tun (or, with `tap`, a tap) link named `name` in the computer with
    // `cidr`, up, held open by a process that counts what it receives.
    void add_tun(const std::string& name, const std::string& cidr, bool tap);

    // The computer's end of `segment` goes down or comes back up.
    void set_link_up(const Segment& segment, bool up);
    // The computer's end of `segment` leaves its address for `cidr`.
    void renumber(Segment& segment, const std::string& cidr);
    // The computer's default route goes through `gateway`.
    void set_default_route(const std::string& gateway);

    // The computer's neighbour table maps `address` on `segment` to
    // `hardware`, as if it had talked to it (state stale: known, unconfirmed).
    void learn_neighbour(const Segment& segment, const std::string& address, const std::string& hardware);

    // Packets that reached `segment` from the computer since it was made.
    unsigned long packets_into(const Segment& segment) const;
    // Connections that `device` refused (TCP resets it sent): with nothing
    // listening, one per probe it received. Unlike packets_into(), blind to
    // the neighbour table's own retries.
    unsigned long refused_by(const Device& device) const;
    // Packets `device` received: with nothing of its own to talk about, the
    // computer's ARP requests for any address of its segment.
    unsigned long packets_received_by(const Device& device) const;
    // Packets `device` received for an address that is not its own (it
    // forwards nothing): what the computer sent through it as its gateway.
    unsigned long misaddressed_to(const Device& device) const;
    // Packets routed into the tun or tap link `name`.
    unsigned long packets_into_tun(const std::string& name) const;

    // argv prefixes that run a program inside a namespace.
    std::vector<std::string> in_computer() const;
    std::vector<std::string> in_device(const Device& device) const;

    // `command` inside the computer's namespace; its standard output.
    std::string computer_output(const std::vector<std::string>& command) const;

private:
    std::string new_namespace(const std::string& role);

    std::string prefix_;
    std::string computer_;
    std::vector<std::string> namespaces_;
    int next_ = 0;
    struct Tun {
        std::string name;
        std::unique_ptr<Process> holder;
    };
    std::vector<Tun> tuns_;
};

} // namespace testsupport
