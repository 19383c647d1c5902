#pragma once

// From the computer's interfaces to the addresses a sweep probes, and the
// order in which discovery tries addresses. Pure functions over records.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "discovery/state_file.h"
#include "platform/neighbours.h"
#include "platform/net_interfaces.h"

// The widest prefix swept whole; a wider network is cut to the /24 that
// holds the computer's own address.
constexpr int kWidestSweptPrefix = 22;

// One network to sweep.
struct SweepNetwork {
    std::string interfaceName;
    std::uint32_t own = 0;  // the computer's address on it
    std::uint32_t base = 0; // the first address of the swept range
    int prefixLength = 0;   // of the swept range
    int realPrefixLength = 0; // of the interface; wider than prefixLength when cut
};

// The networks of the interfaces that interface_rules lets through, once
// each (two addresses in one network make one), in interface order.
std::vector<SweepNetwork> plan_networks(const std::vector<NetInterface>& interfaces);

// "192.168.1.0/24"
std::string network_text(const SweepNetwork& network);

// The line that says a network was cut, or empty when it was not.
std::string cut_note(const SweepNetwork& network);

// Whether `network` holds no address to probe but the computer's own (a /31
// or /32), and the line that says so.
bool too_small(const SweepNetwork& network);
std::string too_small_note(const SweepNetwork& network);

// The networks of plan_networks that a sweep searches: all but the too small.
std::vector<SweepNetwork> searched_networks(const std::vector<NetInterface>& interfaces);

// Whether `a` and `b` are the same networks with the same own addresses, in
// any order.
bool same_networks(const std::vector<SweepNetwork>& a, const std::vector<SweepNetwork>& b);

// The addresses of `network` a sweep probes: every host address but the
// computer's own, the network's and the broadcast address; the /24 that holds
// the own address first, then the rest in ascending order. A /31 or /32
// has none.
std::vector<std::uint32_t> sweep_candidates(const SweepNetwork& network);

// Whether `address` lies in one of the swept ranges.
bool in_swept_range(const std::vector<SweepNetwork>& networks, std::uint32_t address);

// The order of attempts: `first` holds the address found last, then the
// addresses the neighbour table maps to the hardware address found last;
// `sweep` every candidate of every network not already in `first`. Only
// addresses inside the swept ranges are ever tried.
struct AttemptPlan {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> sweep;
};
AttemptPlan plan_attempts(const std::optional<HandheldState>& last, const std::vector<Neighbour>& neighbours,
                          const std::vector<SweepNetwork>& networks);

// Addresses other than `current` that the neighbour table maps to
// `hardware`, inside the swept ranges.
std::vector<std::uint32_t> neighbours_with(const std::string& hardware, std::uint32_t current,
                                           const std::vector<Neighbour>& neighbours,
                                           const std::vector<SweepNetwork>& networks);
