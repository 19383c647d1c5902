#include "base/asio.h"

#include "discovery/discovery.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/ascii.h"
#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/wait_limit.h"
#include "discovery/discoverer.h"
#include "discovery/ipv4.h"
#include "discovery/sweep_plan.h"
#include "discovery/system_env.h"
#include "platform/net_interfaces.h"

namespace {

using Clock = std::chrono::steady_clock;

// Whether `host` lies in a network discovery searches now. Asked on the
// poller thread before each connect, so that no pass connects outside them
// in the moment between a change of the networks and discovery's next look.
// An empty list (the system could not be asked) tells nothing.
bool in_searched_networks(const std::string& host)
{
    const std::vector<NetInterface> interfaces = list_ipv4_interfaces();
    if (interfaces.empty())
        return true;
    return in_swept_range(searched_networks(interfaces), parse_ipv4(host).value_or(0));
}

std::string address_in_use()
{
    std::lock_guard<std::mutex> lock(discoveryLock);
    return discovery.host;
}

// Discovery's answer to one failed pass, handed from the discovery thread
// to the poller, which waits for it no longer than its deadline. An answer
// that comes later is dropped with the hand-over.
class HandOver {
public:
    void give(const std::string& host)
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            answer_ = host;
        }
        given_.notify_all();
    }

    // The answer, or empty once `deadline` has passed or the program stops.
    std::string take(Clock::time_point deadline)
    {
        const StopListener stop([this] {
            std::lock_guard<std::mutex> lock(mutex_);
            stopped_ = true;
            given_.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex_);
        given_.wait_until(lock, deadline, [this] { return answer_.has_value() || stopped_; });
        return answer_.value_or(std::string());
    }

private:
    std::mutex mutex_;
    std::condition_variable given_;
    std::optional<std::string> answer_; // guarded by mutex_
    bool stopped_ = false;               // guarded by mutex_
};

} // namespace

// Everything here but the io_context's post() runs on the discovery thread.
struct Discovery::Loop {
    explicit Loop(long pauseMs)
        : keepRunning(asio::make_work_guard(io)), env(io), discoverer(env), tick(io),
          tickEvery(std::clamp(pauseMs, 100L, 10000L))
    {
    }

    // Once per pause, or sooner when the backoff allows a sweep before that.
    void schedule_tick()
    {
        const auto now = Clock::now();
        auto at = now + tickEvery;
        if (const auto due = discoverer.sweep_due(); due && *due > now && *due < at)
            at = *due;
        tick.expires_at(at);
        tick.async_wait([this](const asio::error_code& error) {
            if (error)
                return;
            discoverer.tick();
            schedule_tick();
        });
    }

    asio::io_context io;
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning;
    SystemEnv env;
    Discoverer discoverer;
    asio::steady_timer tick;
    const std::chrono::milliseconds tickEvery;
};

bool discovery_requested(const std::string& vitaIP)
{
    return ascii_iequal(vitaIP, "auto");
}

void announce_discovery()
{
    std::vector<std::string> searching;
    for (const SweepNetwork& network : searched_networks(list_ipv4_interfaces()))
        searching.push_back(network_text(network));
    {
        std::lock_guard<std::mutex> lock(discoveryLock);
        discovery.searching = searching;
        discovery.on = true;
    }
    note_change(Change::discovery);
}

Discovery::Discovery(long pauseMs) : loop_(std::make_unique<Loop>(pauseMs)) {}

Discovery::~Discovery() = default;

void Discovery::run()
{
    Loop& loop = *loop_;
    // io_context::stop is safe from any thread: run() returns at once,
    // whatever probes are in flight; the destructors close their sockets.
    const StopListener stop([&loop] { loop.io.stop(); });
    asio::post(loop.io, [&loop] {
        loop.discoverer.begin();
        loop.schedule_tick();
    });
    loop.io.run();
}

HostSource Discovery::host_source()
{
    Loop& loop = *loop_;
    HostSource source;
    // A connect to the address in use that goes unanswered sends discovery
    // looking at once (the neighbour table, a sweep when the backoff allows);
    // the poller gives that connect up as soon as the address in use changes.
    source.unanswered = [&loop](const std::string& host) {
        const std::uint32_t address = parse_ipv4(host).value_or(0);
        asio::post(loop.io, [&loop, address] { loop.discoverer.miss_at(address, {}); });
    };
    source.failed = [&loop](const std::string& host, Clock::time_point deadline) {
        const std::uint32_t address = parse_ipv4(host).value_or(0);
        auto handOver = std::make_shared<HandOver>();
        asio::post(loop.io, [&loop, address, handOver] {
            loop.discoverer.miss_at(address, [handOver](std::uint32_t found) {
                handOver->give(found == 0 ? std::string() : ipv4_text(found));
            });
        });
        return handOver->take(deadline);
    };
    source.answered = [&loop](const std::string& host) {
        const std::uint32_t address = parse_ipv4(host).value_or(0);
        asio::post(loop.io, [&loop, address] { loop.discoverer.record_at(address); });
    };
    source.current = address_in_use;
    source.next = [handedOut = std::string()]() mutable {
        const auto host_now = [](std::uint64_t& seen) {
            seen = change_count();
            return address_in_use();
        };
        std::uint64_t seen = 0;
        std::string host = host_now(seen);
        // An address that discovery dropped, or that lies in none of the
        // networks any more, ends the link at once: this pass of the poller
        // is skipped, the next one waits.
        if (host.empty() && !handedOut.empty()) {
            handedOut.clear();
            return host;
        }
        while (host.empty() && work.load()) {
            wait_for_change(seen, static_cast<long>(kLongestWaitMs));
            host = host_now(seen);
        }
        if (!work.load() || !in_searched_networks(host)) {
            handedOut.clear();
            return std::string();
        }
        handedOut = host;
        return host;
    };
    return source;
}
