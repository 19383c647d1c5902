#include "base/asio.h"

#include "discovery/discovery.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include "base/ascii.h"
#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/stop.h"
#include "core/wait_limit.h"
#include "discovery/discoverer.h"
#include "discovery/ipv4.h"
#include "discovery/sweep_plan.h"
#include "discovery/system_env.h"
#include "platform/net_interfaces.h"

namespace {

using Clock = std::chrono::steady_clock;

// How long the host source waits for discovery's look after the link went
// down: a probe's connect and read limits (probe_sweep.h) and some slack.
constexpr std::chrono::milliseconds kLostLinkLook{1500};
// The poller asks for the host again at once only after a connect that ran
// into its limit; after any other failure it waits out its pause first,
// during which discovery has looked already.
constexpr std::chrono::milliseconds kJustNow{10};

// When the link last went down, as heard by the change listener; read by
// the host source on the poller thread.
std::atomic<Clock::rep> linkLostAt{0};

// What the host source handed the poller last, for discovery to tell the
// passes at the address in use from those at an address it left. Written
// on the poller thread, read on the discovery thread; guarded by polledLock.
std::mutex polledLock;
std::uint32_t polledAddress = 0;
unsigned missesBeforePolled = 0;

PollerView poller_view()
{
    std::lock_guard<std::mutex> lock(polledLock);
    return PollerView{vitaMisses.load(), polledAddress, missesBeforePolled};
}

void note_polled(const std::string& host)
{
    const std::uint32_t address = parse_ipv4(host).value_or(0);
    const unsigned misses = vitaMisses.load();
    std::lock_guard<std::mutex> lock(polledLock);
    // A record sets the count back to 0; a new address starts from the count now.
    if (address != polledAddress || misses < missesBeforePolled)
        missesBeforePolled = address != polledAddress ? misses : 0;
    polledAddress = address;
}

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

// Drives the Discoverer on the discovery thread's io_context: a pass once
// per pause, and one at once when the link goes down.
class DiscoveryLoop {
public:
    DiscoveryLoop(asio::io_context& io, long pauseMs)
        : io_(io), env_(io), discoverer_(env_), tick_(io), tickEvery_(std::clamp(pauseMs, 100L, 10000L))
    {
    }

    void begin()
    {
        discoverer_.begin();
        schedule_tick();
    }

    // From any thread: the poller's connect to the address in use goes
    // unanswered, and the handheld is looked for now, as for a lost link.
    void look_now()
    {
        asio::post(io_, [this] { discoverer_.pass(poller_view(), true); });
    }

    // On the thread that noted the change: a link that has just gone down
    // with a failed pass is looked at now, not at the next pass. A pass that
    // finds the read still waiting takes the link down with no miss: the
    // handheld answers, only slowly, and there is nothing to look for.
    void on_change()
    {
        const bool up = vitaOk.load();
        const unsigned misses = vitaMisses.load();
        const bool wasUp = linkWasUp_.exchange(up);
        if (up && !wasUp)
            missesWhenUp_.store(misses);
        if (wasUp && !up && misses != missesWhenUp_.load()) {
            linkLostAt.store(Clock::now().time_since_epoch().count());
            look_now();
        }
    }

private:
    void schedule_tick()
    {
        tick_.expires_after(tickEvery_);
        tick_.async_wait([this](const asio::error_code& error) {
            if (error)
                return;
            discoverer_.pass(poller_view(), false);
            schedule_tick();
        });
    }

    asio::io_context& io_;
    SystemEnv env_;
    Discoverer discoverer_;
    asio::steady_timer tick_;
    const std::chrono::milliseconds tickEvery_;
    std::atomic<bool> linkWasUp_{false};
    std::atomic<unsigned> missesWhenUp_{0}; // vitaMisses when the link last came up
};

// The loop of the running discovery thread, for the host source (on the
// poller thread) to ask for a look; null while none runs.
std::mutex runningLoopLock;
DiscoveryLoop* runningLoop = nullptr;

class RunningLoop {
public:
    explicit RunningLoop(DiscoveryLoop& loop) { set(&loop); }
    ~RunningLoop() { set(nullptr); }
    RunningLoop(const RunningLoop&) = delete;
    RunningLoop& operator=(const RunningLoop&) = delete;

private:
    static void set(DiscoveryLoop* loop)
    {
        std::lock_guard<std::mutex> lock(runningLoopLock);
        runningLoop = loop;
    }
};

void look_for_the_handheld_now()
{
    std::lock_guard<std::mutex> lock(runningLoopLock);
    if (runningLoop)
        runningLoop->look_now();
}

std::string address_in_use()
{
    std::lock_guard<std::mutex> lock(discoveryLock);
    return discovery.host;
}

} // namespace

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
    note_change();
}

void runDiscovery(long pauseMs)
{
    asio::io_context io;
    auto keepRunning = asio::make_work_guard(io);
    DiscoveryLoop loop(io, pauseMs);
    // io_context::stop is safe from any thread: run() returns at once,
    // whatever probes are in flight; the destructors close their sockets.
    StopListener stop([&io] { io.stop(); });
    ChangeListener changes([&loop] { loop.on_change(); });
    const RunningLoop running(loop);
    asio::post(io, [&loop] { loop.begin(); });
    io.run();
}

HostSource discovered_host_source()
{
    HostSource source;
    // A connect to the address in use that goes unanswered sends discovery
    // looking at once (the neighbour table, a sweep when the backoff allows);
    // the poller gives that connect up as soon as the address in use changes.
    source.unanswered = [](const std::string&) { look_for_the_handheld_now(); };
    source.current = address_in_use;
    source.next = [handedOut = std::string()]() mutable {
        const auto host_now = [](std::uint64_t& seen) {
            seen = change_count();
            return address_in_use();
        };
        std::uint64_t seen = 0;
        std::string host = host_now(seen);
        // The link went down at the address in use just now: discovery is
        // looking for the handheld elsewhere (neighbour table, sweep), which
        // takes about a probe's limits. Waiting that long for its answer
        // beats another whole connect limit at an address it may have left.
        const auto lost = Clock::time_point(Clock::duration(linkLostAt.load()));
        const auto until = lost + kLostLinkLook;
        if (host == handedOut && Clock::now() - lost < kJustNow) {
            for (auto now = Clock::now(); host == handedOut && now < until && work.load(); now = Clock::now()) {
                wait_for_change(seen, static_cast<long>(
                    std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count() + 1));
                host = host_now(seen);
            }
        }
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
        note_polled(host);
        return host;
    };
    return source;
}
