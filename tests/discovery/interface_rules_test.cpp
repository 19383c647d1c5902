// Which interfaces discovery sweeps, as one table of links the platforms
// report.

#include <gtest/gtest.h>

#include "discovery/interface_rules.h"

namespace {

struct RuleCase {
    const char* name;
    NetInterface link;
    bool swept;
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

constexpr std::uint32_t kAddress = 0xC0A8010A; // 192.168.1.10

NetInterface card(const char* name, const char* description = "", const char* driver = "",
                  LinkKind kind = LinkKind::ethernet)
{
    return NetInterface{name, description, driver, kind, true, kAddress, 24};
}

class InterfaceRules : public testing::TestWithParam<RuleCase> {};

TEST_P(InterfaceRules, SweepsOnlyTheLan)
{
    const std::string reason = excluded_because(GetParam().link);
    EXPECT_EQ(reason.empty(), GetParam().swept) << reason;
}

INSTANTIATE_TEST_SUITE_P(Links, InterfaceRules, testing::Values(
    RuleCase{"WiredCard", card("eth0"), true},
    RuleCase{"WirelessCard", card("wlp2s0"), true},
    RuleCase{"NamedLikeAnOrdinaryCard", card("lan0"), true},
    // Inside a container the real network is a veth named eth0.
    RuleCase{"ContainerUplinkNamedEth0", card("eth0", "", "veth"), true},
    RuleCase{"BridgeOfTheHomeLan", card("br0", "", "bridge"), true},
    RuleCase{"WindowsEthernet", card("Ethernet", "Intel(R) Ethernet Connection I219-V"), true},
    RuleCase{"WindowsWifi", card("Wi-Fi", "Intel(R) Wi-Fi 6 AX201 160MHz"), true},
    RuleCase{"Down", NetInterface{"eth0", "", "", LinkKind::ethernet, false, kAddress, 24}, false},
    RuleCase{"NoAddress", NetInterface{"eth0", "", "", LinkKind::ethernet, true, 0, 24}, false},
    RuleCase{"Loopback", card("lo", "", "", LinkKind::loopback), false},
    RuleCase{"LinkLocalAddress", NetInterface{"Ethernet 4", "Npcap Loopback Adapter", "", LinkKind::ethernet, true,
                                              0xA9FE0C22, 16}, false},
    RuleCase{"Ppp", card("ppp0", "", "", LinkKind::pointToPoint), false},
    RuleCase{"TunByKind", card("vpn", "", "tun", LinkKind::tunnel), false},
    RuleCase{"WireGuardByKind", card("home", "", "wireguard", LinkKind::tunnel), false},
    RuleCase{"TapByName", card("tap3", "", "tun"), false},
    RuleCase{"WireGuardByName", card("wg0"), false},
    RuleCase{"Docker", card("docker0", "", "bridge"), false},
    RuleCase{"DockerNetwork", card("br-3f2a9c1d7e4b", "", "bridge"), false},
    RuleCase{"Libvirt", card("virbr0", "", "bridge"), false},
    RuleCase{"VethOfAContainer", card("veth1a2b3c"), false},
    RuleCase{"VmwareHost", card("vmnet8"), false},
    RuleCase{"VirtualBoxHost", card("vboxnet0"), false},
    RuleCase{"Lxc", card("lxcbr0", "", "bridge"), false},
    RuleCase{"Podman", card("podman1", "", "bridge"), false},
    RuleCase{"LetterCaseIgnored", card("Docker0"), false},
    RuleCase{"WindowsTunnelType", card("Teredo", "Microsoft Teredo Tunneling Adapter", "", LinkKind::tunnel), false},
    RuleCase{"WindowsOtherType", card("tun0", "tun0", "", LinkKind::other), false},
    RuleCase{"HyperV", card("vEthernet (Default Switch)", "Hyper-V Virtual Ethernet Adapter"), false},
    RuleCase{"Wsl", card("vEthernet (WSL)", "Hyper-V Virtual Ethernet Adapter #2"), false},
    RuleCase{"VmwareAdapter", card("VMware Network Adapter VMnet1", "VMware Virtual Ethernet Adapter for VMnet1"),
             false},
    RuleCase{"VirtualBoxAdapter", card("Ethernet 2", "VirtualBox Host-Only Ethernet Adapter"), false},
    RuleCase{"OpenVpnTap", card("Ethernet 3", "TAP-Windows Adapter V9"), false},
    RuleCase{"WireGuardAdapter", card("Home", "WireGuard Tunnel"), false},
    RuleCase{"Wintun", card("Corp", "Wintun Userspace Tunnel"), false}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

} // namespace
