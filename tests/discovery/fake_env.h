#pragma once

// A DiscoveryEnv made of plain fields, for the Discoverer's tables: the
// test sets the interfaces, the neighbour table, the state file and which
// addresses answer, moves the clock, and settles the probes in flight when
// it chooses. Any one call can be made to fail, as the system's would.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "discovery/discovery_env.h"
#include "discovery/ipv4.h"

namespace discoverytest {

inline std::uint32_t ip(const char* text)
{
    return *parse_ipv4(text);
}

// An Ethernet link that is up, or the loopback that every system lists.
inline NetInterface lan(const char* name, const char* address, int prefix, bool up = true)
{
    return NetInterface{name, "", "", LinkKind::ethernet, up, ip(address), prefix};
}
inline NetInterface loopback()
{
    return NetInterface{"lo", "", "", LinkKind::loopback, true, ip("127.0.0.1"), 8};
}

class FakeEnv : public DiscoveryEnv {
public:
    enum class Call { interfaces, neighbours, stateDirectory, readState, writeState, probe };

    // A failing interface list, neighbour table, state directory or state
    // file read gives nothing; a failing write returns false; a failing
    // probe finds nothing.
    std::set<Call> failing;

    std::vector<NetInterface> links{loopback()};
    std::vector<Neighbour> table;
    std::string stateDir = "/state";
    std::string noStateDirBecause;
    std::optional<std::string> stateText;
    std::vector<std::string> written;  // each state file text written
    std::set<std::uint32_t> answering; // the addresses where a handheld answers
    std::vector<std::uint32_t> connects; // every address probed, in order
    Clock::time_point clock{std::chrono::hours(1)};

    std::vector<NetInterface> interfaces() override
    {
        return failing.count(Call::interfaces) ? std::vector<NetInterface>{} : links;
    }
    std::vector<Neighbour> neighbours() override
    {
        return failing.count(Call::neighbours) ? std::vector<Neighbour>{} : table;
    }
    std::string state_directory(std::string& why) override
    {
        const bool none = failing.count(Call::stateDirectory) || stateDir.empty();
        why = none ? noStateDirBecause : "";
        return none ? "" : stateDir;
    }
    std::optional<std::string> read_state(const std::string&) override
    {
        return failing.count(Call::readState) ? std::nullopt : stateText;
    }
    bool write_state(const std::string&, const std::string& text) override
    {
        if (failing.count(Call::writeState))
            return false;
        written.push_back(text);
        stateText = text;
        return true;
    }
    std::unique_ptr<ProbeRun> probe(const std::vector<std::uint32_t>& candidates, FoundHandler onFound,
                                    DoneHandler onDone) override
    {
        connects.insert(connects.end(), candidates.begin(), candidates.end());
        auto run = std::make_shared<Run>(Run{candidates, std::move(onFound), std::move(onDone),
                                             failing.count(Call::probe) > 0, true});
        runs_.push_back(run);
        return std::make_unique<Handle>(run);
    }
    Clock::time_point now() override { return clock; }

    // Ends every run in flight as the answering addresses say, each
    // handler once, as the real probes report: the handhelds as they
    // answer, then the end.
    void settle()
    {
        while (!runs_.empty()) {
            auto run = runs_.front();
            runs_.erase(runs_.begin());
            if (!run->alive)
                continue;
            std::vector<std::uint32_t> found;
            for (std::uint32_t address : run->candidates)
                if (!run->fails && answering.count(address)) {
                    found.push_back(address);
                    const FoundHandler onFound = run->onFound;
                    onFound(address);
                    if (!run->alive)
                        break;
                }
            if (run->alive) {
                run->alive = false;
                const DoneHandler onDone = run->onDone;
                onDone(found);
            }
        }
    }

    // Runs started and not yet ended or cancelled.
    std::size_t in_flight() const
    {
        std::size_t count = 0;
        for (const auto& run : runs_)
            count += run->alive ? 1 : 0;
        return count;
    }

    // The connects since `from` (an index into `connects`), as text.
    std::vector<std::string> connects_since(std::size_t from) const
    {
        std::vector<std::string> result;
        for (std::size_t i = from; i < connects.size(); ++i)
            result.push_back(ipv4_text(connects[i]));
        return result;
    }

private:
    struct Run {
        std::vector<std::uint32_t> candidates;
        FoundHandler onFound;
        DoneHandler onDone;
        bool fails;
        bool alive;
    };
    struct Handle : ProbeRun {
        explicit Handle(std::shared_ptr<Run> run) : run_(std::move(run)) {}
        ~Handle() override { run_->alive = false; }
        std::shared_ptr<Run> run_;
    };
    std::vector<std::shared_ptr<Run>> runs_;
};

} // namespace discoverytest
