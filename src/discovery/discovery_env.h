#pragma once

// Everything discovery learns from the system and every probe it sends,
// behind one narrow interface: the follow-and-backoff logic (discoverer.h)
// runs against system_env.h in the program and against a fake in the tests.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/neighbours.h"
#include "platform/net_interfaces.h"

// Probes in flight for a list of addresses. Destroying it ends every probe
// at once; no handler of it is called afterwards.
class ProbeRun {
public:
    virtual ~ProbeRun() = default;
};

// Thread contract: every call, and every handler a call is given, runs on
// the one thread that drives the Discoverer.
class DiscoveryEnv {
public:
    using Clock = std::chrono::steady_clock;
    // For each handheld, as soon as its record is whole.
    using FoundHandler = std::function<void(std::uint32_t address)>;
    // Once, when every probe has ended, with every handheld found in the
    // order they answered; never before probe() has returned.
    using DoneHandler = std::function<void(const std::vector<std::uint32_t>& found)>;

    virtual ~DiscoveryEnv() = default;

    // Every IPv4 address of every interface; empty when they cannot be listed.
    virtual std::vector<NetInterface> interfaces() = 0;
    // The neighbour table; empty when it cannot be read.
    virtual std::vector<Neighbour> neighbours() = 0;

    // The directory of the state file, or empty with `why` saying why there
    // is none ("HOME is not set").
    virtual std::string state_directory(std::string& why) = 0;
    // The state file's text, or nothing when it is missing or unreadable.
    virtual std::optional<std::string> read_state(const std::string& directory) = 0;
    // Replaces the state file whole; false when it cannot be written.
    virtual bool write_state(const std::string& directory, const std::string& text) = 0;

    // Starts probing `candidates` for the handheld's service.
    virtual std::unique_ptr<ProbeRun> probe(const std::vector<std::uint32_t>& candidates, FoundHandler onFound,
                                            DoneHandler onDone) = 0;

    virtual Clock::time_point now() = 0;
};
