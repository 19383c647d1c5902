#include "discovery/sweep_plan.h"

#include <algorithm>
#include <set>
#include <tuple>

#include "discovery/interface_rules.h"
#include "discovery/ipv4.h"

namespace {

std::uint32_t mask_of(int prefixLength)
{
    return prefixLength <= 0 ? 0 : ~std::uint32_t{0} << (32 - prefixLength);
}

bool contains(const std::vector<std::uint32_t>& list, std::uint32_t address)
{
    return std::find(list.begin(), list.end(), address) != list.end();
}

} // namespace

std::vector<SweepNetwork> plan_networks(const std::vector<NetInterface>& interfaces)
{
    std::vector<SweepNetwork> networks;
    for (const NetInterface& link : interfaces) {
        if (!excluded_because(link).empty() || link.prefixLength < 0 || link.prefixLength > 32)
            continue;
        SweepNetwork network;
        network.interfaceName = link.name;
        network.own = link.address;
        network.realPrefixLength = link.prefixLength;
        network.prefixLength = link.prefixLength < kWidestSweptPrefix ? 24 : link.prefixLength;
        network.base = link.address & mask_of(network.prefixLength);
        const bool known = std::any_of(networks.begin(), networks.end(), [&](const SweepNetwork& other) {
            return other.base == network.base && other.prefixLength == network.prefixLength;
        });
        if (!known)
            networks.push_back(network);
    }
    return networks;
}

std::string network_text(const SweepNetwork& network)
{
    return ipv4_text(network.base) + "/" + std::to_string(network.prefixLength);
}

std::string cut_note(const SweepNetwork& network)
{
    if (network.prefixLength == network.realPrefixLength)
        return "";
    return network.interfaceName + ": " + ipv4_text(network.own & mask_of(network.realPrefixLength)) + "/"
        + std::to_string(network.realPrefixLength) + " is wider than /" + std::to_string(kWidestSweptPrefix)
        + "; searching only " + network_text(network);
}

bool too_small(const SweepNetwork& network)
{
    return network.prefixLength > 30;
}

std::string too_small_note(const SweepNetwork& network)
{
    return network.interfaceName + ": " + network_text(network) + " is too small to search";
}

std::vector<SweepNetwork> searched_networks(const std::vector<NetInterface>& interfaces)
{
    std::vector<SweepNetwork> networks = plan_networks(interfaces);
    networks.erase(std::remove_if(networks.begin(), networks.end(), too_small), networks.end());
    return networks;
}

bool same_networks(const std::vector<SweepNetwork>& a, const std::vector<SweepNetwork>& b)
{
    const auto keys = [](const std::vector<SweepNetwork>& networks) {
        std::set<std::tuple<std::uint32_t, int, std::uint32_t>> set;
        for (const SweepNetwork& network : networks)
            set.insert({network.base, network.prefixLength, network.own});
        return set;
    };
    return keys(a) == keys(b);
}

std::vector<std::uint32_t> sweep_candidates(const SweepNetwork& network)
{
    std::vector<std::uint32_t> candidates;
    if (too_small(network))
        return candidates;
    const std::uint32_t first = network.base + 1;
    const std::uint32_t last = network.base + ~mask_of(network.prefixLength) - 1;
    const std::uint32_t ownBlock = network.own & mask_of(24);
    const auto wanted = [&](std::uint32_t address) { return address != network.own; };
    // The own /24 first: home routers hand out addresses near each other.
    for (std::uint32_t address = std::max(first, ownBlock); address <= last && (address & mask_of(24)) == ownBlock;
         ++address)
        if (wanted(address))
            candidates.push_back(address);
    for (std::uint32_t address = first; address <= last; ++address)
        if ((address & mask_of(24)) != ownBlock && wanted(address))
            candidates.push_back(address);
    return candidates;
}

bool in_swept_range(const std::vector<SweepNetwork>& networks, std::uint32_t address)
{
    return std::any_of(networks.begin(), networks.end(), [address](const SweepNetwork& network) {
        return (address & mask_of(network.prefixLength)) == network.base;
    });
}

std::vector<std::uint32_t> neighbours_with(const std::string& hardware, std::uint32_t current,
                                           const std::vector<Neighbour>& neighbours,
                                           const std::vector<SweepNetwork>& networks)
{
    std::vector<std::uint32_t> addresses;
    if (hardware.empty())
        return addresses;
    for (const Neighbour& neighbour : neighbours)
        if (neighbour.hardware == hardware && neighbour.address != current && in_swept_range(networks, neighbour.address)
            && !contains(addresses, neighbour.address))
            addresses.push_back(neighbour.address);
    return addresses;
}

AttemptPlan plan_attempts(const std::optional<HandheldState>& last, const std::vector<Neighbour>& neighbours,
                          const std::vector<SweepNetwork>& networks)
{
    AttemptPlan plan;
    if (last) {
        if (in_swept_range(networks, last->address))
            plan.first.push_back(last->address);
        for (std::uint32_t address : neighbours_with(last->hardware, last->address, neighbours, networks))
            plan.first.push_back(address);
    }
    std::set<std::uint32_t> planned(plan.first.begin(), plan.first.end());
    for (const SweepNetwork& network : networks)
        for (std::uint32_t address : sweep_candidates(network))
            if (planned.insert(address).second)
                plan.sweep.push_back(address);
    return plan;
}
