// From interfaces to the addresses probed, and the order of attempts.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "discovery/ipv4.h"
#include "discovery/sweep_plan.h"

namespace {

std::uint32_t ip(const char* text)
{
    return *parse_ipv4(text);
}

NetInterface lan(const char* name, const char* address, int prefix)
{
    return NetInterface{name, "", "", LinkKind::ethernet, true, ip(address), prefix};
}

std::vector<std::string> texts(const std::vector<std::uint32_t>& addresses)
{
    std::vector<std::string> result;
    for (std::uint32_t address : addresses)
        result.push_back(ipv4_text(address));
    return result;
}

struct PrefixCase {
    const char* name;
    NetInterface link;
    const char* swept;        // network_text, or "" for none
    std::size_t candidates;
    const char* firstCandidate;
    const char* lastCandidate;
    bool cut;
};

void PrintTo(const PrefixCase& c, std::ostream* os) { *os << c.name; }

class PrefixToCandidates : public testing::TestWithParam<PrefixCase> {};

TEST_P(PrefixToCandidates, SweepsTheRealPrefixUpToA22)
{
    const PrefixCase& c = GetParam();
    const auto networks = plan_networks({c.link});
    if (!*c.swept) {
        EXPECT_TRUE(networks.empty() || sweep_candidates(networks[0]).empty());
        return;
    }
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(network_text(networks[0]), c.swept);
    EXPECT_EQ(cut_note(networks[0]).empty(), !c.cut) << cut_note(networks[0]);
    const auto candidates = sweep_candidates(networks[0]);
    ASSERT_EQ(candidates.size(), c.candidates);
    EXPECT_EQ(ipv4_text(candidates.front()), c.firstCandidate);
    EXPECT_EQ(ipv4_text(candidates.back()), c.lastCandidate);
    // Never the computer itself, the network or the broadcast address.
    for (std::uint32_t address : candidates) {
        EXPECT_NE(address, c.link.address);
        EXPECT_NE(address, networks[0].base);
        EXPECT_NE(address, networks[0].base + (1u << (32 - networks[0].prefixLength)) - 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Prefixes, PrefixToCandidates, testing::Values(
    PrefixCase{"Slash24", lan("eth0", "192.168.1.10", 24), "192.168.1.0/24", 253, "192.168.1.1", "192.168.1.254", false},
    // The own /24 first, then the rest of the /22 in order.
    PrefixCase{"Slash22", lan("eth0", "10.1.2.5", 22), "10.1.0.0/22", 1021, "10.1.2.0", "10.1.3.254", false},
    PrefixCase{"Slash16IsCutToTheOwn24", lan("eth0", "172.16.40.3", 16), "172.16.40.0/24", 253, "172.16.40.1",
               "172.16.40.254", true},
    PrefixCase{"Slash8IsCut", lan("eth0", "10.200.7.9", 8), "10.200.7.0/24", 253, "10.200.7.1", "10.200.7.254", true},
    PrefixCase{"Slash30", lan("eth0", "192.168.9.1", 30), "192.168.9.0/30", 1, "192.168.9.2", "192.168.9.2", false},
    PrefixCase{"Slash32HasNone", lan("eth0", "192.168.9.1", 32), "", 0, "", "", false}),
    [](const testing::TestParamInfo<PrefixCase>& info) { return std::string(info.param.name); });

TEST(SweepPlan, Slash22PutsTheOwn24FirstAndHoldsEveryHostOnce)
{
    const auto candidates = sweep_candidates(plan_networks({lan("eth0", "10.1.2.5", 22)})[0]);
    const std::vector<std::string> head = texts({candidates.begin(), candidates.begin() + 3});
    EXPECT_EQ(head, (std::vector<std::string>{"10.1.2.0", "10.1.2.1", "10.1.2.2"}));
    EXPECT_EQ(ipv4_text(candidates[254]), "10.1.2.255");
    EXPECT_EQ(ipv4_text(candidates[255]), "10.1.0.1");
    std::set<std::uint32_t> unique(candidates.begin(), candidates.end());
    EXPECT_EQ(unique.size(), candidates.size());
}

TEST(SweepPlan, OnlyLanInterfacesAndEachNetworkOnce)
{
    const auto networks = plan_networks({
        NetInterface{"lo", "", "", LinkKind::loopback, true, ip("127.0.0.1"), 8},
        lan("eth0", "192.168.1.10", 24),
        lan("eth0", "192.168.1.11", 24), // a second address in the same network
        lan("docker0", "172.17.0.1", 16),
        NetInterface{"tun0", "", "tun", LinkKind::tunnel, true, ip("10.8.0.2"), 24},
        lan("wlan0", "10.0.0.20", 16),
    });
    std::vector<std::string> names;
    for (const auto& network : networks)
        names.push_back(network.interfaceName + " " + network_text(network));
    EXPECT_EQ(names, (std::vector<std::string>{"eth0 192.168.1.0/24", "wlan0 10.0.0.0/24"}));
    EXPECT_EQ(cut_note(networks[1]), "wlan0: 10.0.0.0/16 is wider than /22; searching only 10.0.0.0/24");
}

TEST(AttemptOrder, LastAddressThenItsHardwareInTheNeighbourTableThenTheSweep)
{
    const auto networks = plan_networks({lan("eth0", "192.168.1.10", 24)});
    const HandheldState last{ip("192.168.1.50"), "00:11:22:33:44:55"};
    const std::vector<Neighbour> table = {
        {ip("192.168.1.1"), "aa:aa:aa:aa:aa:aa"},
        {ip("192.168.1.77"), "00:11:22:33:44:55"},  // the handheld under a new address
        {ip("10.9.9.9"), "00:11:22:33:44:55"},      // outside every swept network
        {ip("192.168.1.50"), "00:11:22:33:44:55"},
    };
    const AttemptPlan plan = plan_attempts(last, table, networks);
    EXPECT_EQ(texts(plan.first), (std::vector<std::string>{"192.168.1.50", "192.168.1.77"}));
    ASSERT_EQ(plan.sweep.size(), 251u) << "253 hosts less the two tried first";
    EXPECT_EQ(ipv4_text(plan.sweep.front()), "192.168.1.1");
    EXPECT_EQ(std::count(plan.sweep.begin(), plan.sweep.end(), ip("192.168.1.77")), 0);
}

TEST(AttemptOrder, WithoutStateOnlyTheSweep)
{
    const auto networks = plan_networks({lan("eth0", "192.168.1.10", 24)});
    const AttemptPlan plan = plan_attempts(std::nullopt, {{ip("192.168.1.77"), "00:11:22:33:44:55"}}, networks);
    EXPECT_TRUE(plan.first.empty());
    EXPECT_EQ(plan.sweep.size(), 253u);
}

TEST(AttemptOrder, LastAddressOutsideTheLanIsNotTried)
{
    const auto networks = plan_networks({lan("eth0", "192.168.1.10", 24)});
    const AttemptPlan plan = plan_attempts(HandheldState{ip("10.8.0.5"), ""}, {}, networks);
    EXPECT_TRUE(plan.first.empty());
}

TEST(AttemptOrder, NeighboursWithTheHardwareAddressBesidesTheCurrentOne)
{
    const auto networks = plan_networks({lan("eth0", "192.168.1.10", 24)});
    const std::vector<Neighbour> table = {{ip("192.168.1.50"), "00:11:22:33:44:55"},
                                          {ip("192.168.1.60"), "00:11:22:33:44:55"}};
    EXPECT_EQ(texts(neighbours_with("00:11:22:33:44:55", ip("192.168.1.50"), table, networks)),
              (std::vector<std::string>{"192.168.1.60"}));
    EXPECT_TRUE(neighbours_with("", 0, table, networks).empty()) << "no hardware address learnt: nothing matches";
}

} // namespace
