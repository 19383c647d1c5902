#include "base/asio.h"

#include "check/handheld_check.h"

#include <string>
#include <vector>

#include "check/handheld_exchange.h"
#include "core/terminal_text.h"
#include "discovery/discovery.h"
#include "discovery/ipv4.h"
#include "discovery/probe_sweep.h"
#include "discovery/sweep_plan.h"
#include "platform/net_interfaces.h"

namespace {

// A check that would wait for the system's own connect limit (minutes)
// with vitaTimeout=0 waits this long instead.
constexpr long kUnlimitedConnectStandIn = 5000;

void report_exchange(const std::string& host, long timeoutMs, const CheckReport& report)
{
    const std::string where = "handheld " + terminal_safe(host) + ":" + std::to_string(kVitaPort);
    const HandheldAnswer answer = exchange_once(host, timeoutMs);
    if (!answer.record) {
        report({Verdict::problem, where + ": " + answer.failure
                                      + "; check that the handheld is on, on the same network, and that its status "
                                        "service runs"});
        return;
    }
    const Verdict verdict = game_magic(*answer.record) == kGameMagic ? Verdict::ok : Verdict::problem;
    report({verdict, where + " answered: " + describe_record(*answer.record)});
}

std::vector<std::uint32_t> sweep(const std::vector<std::uint32_t>& candidates)
{
    asio::io_context io;
    std::vector<std::uint32_t> handhelds;
    // Every probe has its own deadline, so run() returns once the last ends.
    auto running = ProbeSweep::start(io, candidates, ProbeLimits{}, [](std::uint32_t) {},
                                     [&handhelds](const std::vector<std::uint32_t>& found) { handhelds = found; });
    io.run();
    return handhelds;
}

void check_by_sweep(long timeoutMs, const CheckReport& report)
{
    const std::vector<SweepNetwork> networks = searched_networks(list_ipv4_interfaces());
    if (networks.empty()) {
        report({Verdict::problem, "handheld (vitaIP=auto): no network to search, as no interface is a LAN "
                                  "(virtual, tunnel and loopback links are left out); pin its address in vitaIP"});
        return;
    }
    std::string searched;
    for (const SweepNetwork& network : networks)
        searched += (searched.empty() ? "" : ", ") + network_text(network);
    const std::vector<std::uint32_t> found = sweep(plan_attempts(std::nullopt, {}, networks).sweep);
    if (found.empty()) {
        report({Verdict::problem, "handheld (vitaIP=auto): none answered in " + searched
                                      + "; check that it is on the same network (not a guest Wi-Fi) and that its "
                                        "status service runs"});
        return;
    }
    report({Verdict::ok, "handheld (vitaIP=auto): searched " + searched + ", " + std::to_string(found.size())
                             + (found.size() == 1 ? " answered" : " answered; the first is used")});
    for (std::uint32_t address : found)
        report_exchange(ipv4_text(address), timeoutMs, report);
}

} // namespace

void check_handheld(const Config& config, const CheckReport& report)
{
    const long timeoutMs = config.vitaTimeout > 0 ? config.vitaTimeout : kUnlimitedConnectStandIn;
    // The default stands for a missing key: no name server is asked for it.
    if (config.vitaIP == Config{}.vitaIP)
        report({Verdict::problem, "handheld: vitaIP is not set; write vitaIP=auto, or the handheld's address"});
    else if (discovery_requested(config.vitaIP))
        check_by_sweep(timeoutMs, report);
    else
        report_exchange(config.vitaIP, timeoutMs, report);
}
