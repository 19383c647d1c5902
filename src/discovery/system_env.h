#pragma once

// The discovery facts of this computer (src/platform) and real probes on
// the discovery thread's io_context (probe_sweep.h).

#include "base/asio.h"

#include "discovery/discovery_env.h"
#include "discovery/probe_sweep.h"

class SystemEnv : public DiscoveryEnv {
public:
    explicit SystemEnv(asio::io_context& io) : io_(io) {}

    std::vector<NetInterface> interfaces() override;
    std::vector<Neighbour> neighbours() override;
    std::string state_directory(std::string& why) override;
    std::optional<std::string> read_state(const std::string& directory) override;
    bool write_state(const std::string& directory, const std::string& text) override;
    std::unique_ptr<ProbeRun> probe(const std::vector<std::uint32_t>& candidates, FoundHandler onFound,
                                    DoneHandler onDone) override;
    Clock::time_point now() override;

private:
    asio::io_context& io_;
    const ProbeLimits limits_{};
};
