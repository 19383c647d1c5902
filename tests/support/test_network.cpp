#include "support/test_network.h"

#include <unistd.h>

#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Runs `argv` to its end; its standard output, or an exception with its errors.
std::string run(const std::vector<std::string>& argv)
{
    ProcessOptions options;
    options.argv = argv;
    Process process(options);
    const auto status = process.wait_exit();
    if (status != 0) {
        std::string line;
        for (const auto& arg : argv)
            line += arg + " ";
        throw std::runtime_error("test network: " + line + "failed: " + process.errors());
    }
    return process.output();
}

std::string program(const char* name)
{
    for (const char* dir : {"/usr/sbin/", "/usr/bin/", "/sbin/", "/bin/"}) {
        const std::string path = std::string(dir) + name;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return name;
}

const std::string& ip()
{
    static const std::string path = program("ip");
    return path;
}

std::vector<std::string> enter(const std::string& ns)
{
    return {program("nsenter"), "--net=/run/netns/" + ns, "--"};
}

// The received-packet counter of `link` in /proc/net/dev as `ns` sees it.
unsigned long received_packets(const std::string& ns, const std::string& link)
{
    auto argv = enter(ns);
    argv.insert(argv.end(), {program("cat"), "/proc/net/dev"});
    std::istringstream table(run(argv));
    std::string line;
    while (std::getline(table, line)) {
        const auto colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string name = line.substr(0, colon);
        name.erase(0, name.find_first_not_of(' '));
        if (name != link)
            continue;
        std::istringstream counters(line.substr(colon + 1));
        unsigned long bytes = 0, packets = 0;
        counters >> bytes >> packets;
        return packets;
    }
    throw std::runtime_error("test network: no link " + link + " in " + ns);
}

// A counter of /proc/net/snmp as `ns` sees it: `group` ("Tcp:") has two
// lines, the names, then the values.
unsigned long snmp_counter(const std::string& ns, const std::string& group, const std::string& name)
{
    auto argv = enter(ns);
    argv.insert(argv.end(), {program("cat"), "/proc/net/snmp"});
    std::istringstream table(run(argv));
    std::vector<std::string> names;
    for (std::string line; std::getline(table, line);) {
        if (line.rfind(group, 0) != 0)
            continue;
        std::istringstream fields(line.substr(group.size()));
        std::vector<std::string> values;
        for (std::string field; fields >> field;)
            values.push_back(field);
        if (names.empty()) {
            names = values;
            continue;
        }
        for (std::size_t i = 0; i < names.size() && i < values.size(); ++i)
            if (names[i] == name)
                return std::stoul(values[i]);
    }
    throw std::runtime_error("test network: no counter " + group + " " + name + " in " + ns);
}

// Waits until `link` in `ns` carries packets: the kernel reports a new
// carrier up to a second late, and until then the link neither sends nor
// counts as running.
void wait_running(const std::string& ns, const std::string& link)
{
    const bool up = wait_until([&] {
        return run({ip(), "-n", ns, "-o", "link", "show", link}).find(",LOWER_UP") != std::string::npos
            && run({ip(), "-n", ns, "-o", "link", "show", link}).find("state UP") != std::string::npos;
    });
    if (!up)
        throw std::runtime_error("test network: " + link + " in " + ns + " does not come up");
}

} // namespace

bool TestNetwork::available()
{
    return geteuid() == 0 && access(ip().c_str(), X_OK) == 0 && access(program("nsenter").c_str(), X_OK) == 0;
}

bool TestNetwork::tun_available()
{
    return access("/dev/net/tun", R_OK | W_OK) == 0;
}

TestNetwork::TestNetwork()
{
    static int instances = 0;
    prefix_ = "ovt" + std::to_string(getpid()) + "-" + std::to_string(instances++);
    computer_ = new_namespace("pc");
}

TestNetwork::~TestNetwork()
{
    tuns_.clear();
    for (auto ns = namespaces_.rbegin(); ns != namespaces_.rend(); ++ns) {
        // Whatever still runs inside goes first, so nothing outlives the test.
        try {
            std::istringstream pids(run({ip(), "netns", "pids", *ns}));
            for (std::string pid; pids >> pid;)
                run({program("kill"), "-KILL", pid});
        } catch (const std::exception&) {
        }
        try {
            run({ip(), "netns", "delete", *ns});
        } catch (const std::exception&) {
        }
    }
}

std::string TestNetwork::new_namespace(const std::string& role)
{
    const std::string ns = prefix_ + "-" + role;
    run({ip(), "netns", "add", ns});
    namespaces_.push_back(ns);
    auto sysctl = enter(ns);
    sysctl.insert(sysctl.end(), {program("sysctl"), "-q", "-w", "net.ipv6.conf.all.disable_ipv6=1",
                                 "net.ipv6.conf.default.disable_ipv6=1"});
    run(sysctl);
    run({ip(), "-n", ns, "link", "set", "lo", "up"});
    return ns;
}

TestNetwork::Segment TestNetwork::add_segment(const std::string& link, const std::string& cidr)
{
    const std::string ns = new_namespace("s" + std::to_string(next_++));
    run({ip(), "-n", ns, "link", "add", "br0", "type", "bridge"});
    run({ip(), "-n", ns, "link", "set", "br0", "up"});
    run({ip(), "-n", computer_, "link", "add", link, "type", "veth", "peer", "name", "uplink", "netns", ns});
    run({ip(), "-n", ns, "link", "set", "uplink", "master", "br0", "up"});
    run({ip(), "-n", computer_, "addr", "add", cidr, "dev", link});
    run({ip(), "-n", computer_, "link", "set", link, "up"});
    wait_running(computer_, link);
    return Segment{ns, link, cidr};
}

TestNetwork::Device TestNetwork::add_device(const Segment& segment, const std::string& cidr,
                                            const std::string& hardware)
{
    const std::string ns = new_namespace("d" + std::to_string(next_++));
    const std::string port = "p" + std::to_string(next_++);
    run({ip(), "-n", ns, "link", "add", "eth0", "address", hardware, "type", "veth", "peer", "name", port, "netns",
         segment.ns});
    run({ip(), "-n", segment.ns, "link", "set", port, "master", "br0", "up"});
    run({ip(), "-n", ns, "addr", "add", cidr, "dev", "eth0"});
    run({ip(), "-n", ns, "link", "set", "eth0", "up"});
    wait_running(ns, "eth0");
    return Device{ns, cidr, hardware};
}

void TestNetwork::move_device(Device& device, const std::string& cidr)
{
    run({ip(), "-n", device.ns, "addr", "del", device.cidr, "dev", "eth0"});
    run({ip(), "-n", device.ns, "addr", "add", cidr, "dev", "eth0"});
    device.cidr = cidr;
}

void TestNetwork::add_tun(const std::string& name, const std::string& cidr, bool tap)
{
    ProcessOptions options;
    options.argv = enter(computer_);
    options.argv.insert(options.argv.end(), {bin_path("orvantel-test-tun"), name, tap ? "tap" : "tun"});
    auto holder = std::make_unique<Process>(options);
    if (!holder->wait_output_contains("ready\n"))
        throw std::runtime_error("test network: no " + name + ": " + holder->errors());
    run({ip(), "-n", computer_, "addr", "add", cidr, "dev", name});
    run({ip(), "-n", computer_, "link", "set", name, "up"});
    tuns_.push_back(Tun{name, std::move(holder)});
}

void TestNetwork::set_link_up(const Segment& segment, bool up)
{
    run({ip(), "-n", computer_, "link", "set", segment.link, up ? "up" : "down"});
    if (up)
        wait_running(computer_, segment.link);
}

void TestNetwork::renumber(Segment& segment, const std::string& cidr)
{
    run({ip(), "-n", computer_, "addr", "del", segment.cidr, "dev", segment.link});
    run({ip(), "-n", computer_, "addr", "add", cidr, "dev", segment.link});
    segment.cidr = cidr;
}

void TestNetwork::set_default_route(const std::string& gateway)
{
    run({ip(), "-n", computer_, "route", "replace", "default", "via", gateway});
}

void TestNetwork::learn_neighbour(const Segment& segment, const std::string& address, const std::string& hardware)
{
    run({ip(), "-n", computer_, "neigh", "replace", address, "lladdr", hardware, "dev", segment.link, "nud",
         "stale"});
}

unsigned long TestNetwork::packets_into(const Segment& segment) const
{
    return received_packets(segment.ns, "uplink");
}

unsigned long TestNetwork::refused_by(const Device& device) const
{
    return snmp_counter(device.ns, "Tcp:", "OutRsts");
}

unsigned long TestNetwork::packets_received_by(const Device& device) const
{
    return received_packets(device.ns, "eth0");
}

unsigned long TestNetwork::misaddressed_to(const Device& device) const
{
    return snmp_counter(device.ns, "Ip:", "InAddrErrors");
}

unsigned long TestNetwork::packets_into_tun(const std::string& name) const
{
    for (const Tun& tun : tuns_)
        if (tun.name == name)
            return count_of(tun.holder->output(), "packet\n");
    throw std::runtime_error("test network: no tun " + name);
}

std::vector<std::string> TestNetwork::in_computer() const
{
    return enter(computer_);
}

std::vector<std::string> TestNetwork::in_device(const Device& device) const
{
    return enter(device.ns);
}

std::string TestNetwork::computer_output(const std::vector<std::string>& command) const
{
    auto argv = enter(computer_);
    argv.insert(argv.end(), command.begin(), command.end());
    return run(argv);
}

} // namespace testsupport
