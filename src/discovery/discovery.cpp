#include "discovery/discovery.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <optional>

#include <asio.hpp>

#include "base/ascii.h"
#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/stop.h"
#include "discovery/backoff.h"
#include "discovery/ipv4.h"
#include "discovery/probe_sweep.h"
#include "discovery/state_file.h"
#include "discovery/sweep_plan.h"
#include "platform/neighbours.h"
#include "platform/net_interfaces.h"
#include "platform/state_dir.h"

namespace {

using Clock = std::chrono::steady_clock;

// Wakes discovered_host() when discovery.host is set or the program stops;
// waited on under discoveryLock.
std::condition_variable hostKnown;

void publish_host(const std::string& host)
{
    {
        std::lock_guard<std::mutex> lock(discoveryLock);
        discovery.host = host;
    }
    hostKnown.notify_all();
    note_change();
}

std::string hardware_of(std::uint32_t address)
{
    for (const Neighbour& neighbour : read_neighbours())
        if (neighbour.address == address)
            return neighbour.hardware;
    return "";
}

// The networks to sweep now, also written to `discovery` for the screen.
std::vector<SweepNetwork> publish_networks()
{
    std::vector<SweepNetwork> networks = plan_networks(list_ipv4_interfaces());
    std::vector<std::string> searching;
    std::vector<std::string> notes;
    for (const SweepNetwork& network : networks) {
        searching.push_back(network_text(network));
        const std::string note = cut_note(network);
        if (!note.empty())
            notes.push_back(note);
    }
    {
        std::lock_guard<std::mutex> lock(discoveryLock);
        discovery.searching = searching;
        discovery.notes = notes;
    }
    note_change();
    return networks;
}

// Everything discovery does, on the discovery thread's io_context.
class Discoverer {
public:
    Discoverer(asio::io_context& io, long pauseMs)
        : io_(io), tick_(io), tickEvery_(std::clamp(pauseMs, 100L, 10000L)), stateDir_(state_directory())
    {
    }

    ~Discoverer()
    {
        for (auto* sweep : {&quick_, &sweep_})
            if (*sweep)
                (*sweep)->cancel();
    }

    Discoverer(const Discoverer&) = delete;
    Discoverer& operator=(const Discoverer&) = delete;

    void begin()
    {
        refresh_networks();
        if (const auto text = stateDir_.empty() ? std::nullopt
                                                : read_state_file(stateDir_, kStateFileName, kStateFileMaxBytes))
            known_ = parse_handheld_state(*text);
        const AttemptPlan plan = plan_attempts(known_, read_neighbours(), networks_);
        if (plan.first.empty()) {
            start_sweep(plan.sweep);
        } else {
            quick_ = ProbeSweep::start(io_, plan.first, limits_, [this](std::uint32_t address) {
                if (!inUse_)
                    use(address);
            }, [this, rest = plan.sweep](const std::vector<std::uint32_t>&) {
                quick_.reset();
                if (!inUse_)
                    start_sweep(rest);
            });
        }
        schedule_tick();
    }

private:
    void refresh_networks()
    {
        networks_ = publish_networks();
        if (stateDir_.empty()) {
            {
                std::lock_guard<std::mutex> lock(discoveryLock);
                discovery.notes.push_back("No state directory (HOME is not set): the address found is not kept");
            }
            note_change();
        }
    }

    void start_sweep(const std::vector<std::uint32_t>& candidates)
    {
        auto usedOne = std::make_shared<bool>(false);
        sweep_ = ProbeSweep::start(io_, candidates, limits_, [this, usedOne](std::uint32_t address) {
            // The first answer is used at once; the sweep goes on.
            if (!*usedOne) {
                *usedOne = true;
                use(address);
            }
        }, [this](const std::vector<std::uint32_t>& found) {
            sweep_.reset();
            std::vector<std::string> handhelds;
            if (found.size() > 1)
                for (std::uint32_t address : found)
                    handhelds.push_back(ipv4_text(address));
            {
                std::lock_guard<std::mutex> lock(discoveryLock);
                discovery.handhelds = handhelds;
            }
            note_change();
            emptySweeps_ = found.empty() ? emptySweeps_ + 1 : 0;
            nextSweep_ = Clock::now() + sweep_backoff(emptySweeps_);
        });
    }

    // Failed passes of the poller since discovery last chose an address.
    unsigned fresh_misses()
    {
        const unsigned misses = vitaMisses.load();
        if (misses < missBase_)
            missBase_ = 0; // a record came in since
        return misses - missBase_;
    }

    void schedule_tick()
    {
        tick_.expires_after(tickEvery_);
        tick_.async_wait([this](const asio::error_code& error) {
            if (!error)
                tick();
        });
    }

    // Once per pause: the cheap checks after each failed pass, a sweep when
    // the handheld is away and the backoff allows one.
    void tick()
    {
        const unsigned misses = inUse_ ? fresh_misses() : 0;
        if (inUse_ && misses == 0)
            emptySweeps_ = 0;
        const bool newMiss = misses > lastMisses_;
        lastMisses_ = misses;
        if ((!inUse_ || newMiss) && known_ && !known_->hardware.empty() && !quick_) {
            const auto moved = neighbours_with(known_->hardware, inUse_ ? known_->address : 0, read_neighbours(),
                                               networks_);
            if (!moved.empty()) {
                quick_ = ProbeSweep::start(io_, moved, limits_, [this](std::uint32_t address) { use(address); },
                                           [this](const std::vector<std::uint32_t>&) { quick_.reset(); });
            }
        }
        const bool away = !inUse_ || misses >= kMissesBeforeSweep;
        if (away && !sweep_ && !quick_ && Clock::now() >= nextSweep_) {
            refresh_networks();
            start_sweep(plan_attempts(std::nullopt, {}, networks_).sweep);
        }
        schedule_tick();
    }

    void use(std::uint32_t address)
    {
        const bool same = inUse_ && known_ && known_->address == address;
        inUse_ = true;
        missBase_ = vitaMisses.load();
        lastMisses_ = 0;
        emptySweeps_ = 0;
        if (same)
            return;
        publish_host(ipv4_text(address));
        std::string hardware = hardware_of(address);
        if (hardware.empty() && known_ && known_->address == address)
            hardware = known_->hardware;
        known_ = HandheldState{address, hardware};
        if (!stateDir_.empty())
            replace_state_file(stateDir_, kStateFileName, format_handheld_state(*known_));
    }

    asio::io_context& io_;
    asio::steady_timer tick_;
    const std::chrono::milliseconds tickEvery_;
    const std::string stateDir_;
    const ProbeLimits limits_{};
    std::vector<SweepNetwork> networks_;
    std::optional<HandheldState> known_; // found last: from the state file, then from the probes
    bool inUse_ = false;                 // known_->address is discovery.host
    std::shared_ptr<ProbeSweep> quick_;  // the few first or neighbour-table attempts
    std::shared_ptr<ProbeSweep> sweep_;  // the one sweep, if running
    unsigned emptySweeps_ = 0;
    Clock::time_point nextSweep_{};
    unsigned missBase_ = 0;
    unsigned lastMisses_ = 0;
};

} // namespace

bool discovery_requested(const std::string& vitaIP)
{
    return ascii_iequal(vitaIP, "auto");
}

void announce_discovery()
{
    publish_networks();
    std::lock_guard<std::mutex> lock(discoveryLock);
    discovery.on = true;
}

void runDiscovery(long pauseMs)
{
    asio::io_context io;
    auto keepRunning = asio::make_work_guard(io);
    Discoverer discoverer(io, pauseMs);
    // io_context::stop is safe from any thread: run() returns at once,
    // whatever probes are in flight; the destructors close their sockets.
    StopListener stop([&io] { io.stop(); });
    asio::post(io, [&discoverer] { discoverer.begin(); });
    io.run();
}

std::string discovered_host()
{
    // Wakes the wait below on a stop; taken before discoveryLock, as
    // request_stop takes its own lock before this callback's.
    StopListener stop([] {
        std::lock_guard<std::mutex> lock(discoveryLock);
        hostKnown.notify_all();
    });
    std::unique_lock<std::mutex> lock(discoveryLock);
    hostKnown.wait(lock, [] { return !discovery.host.empty() || !work.load(); });
    return work.load() ? discovery.host : std::string();
}
