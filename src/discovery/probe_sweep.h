#pragma once

// Probes addresses for the handheld's status service: a bounded fan-out of
// non-blocking connects on one io_context. Outbound TCP only: nothing
// listens, no raw socket, no helper process.
//
// One probe, and the ways it ends (each closes its socket at once):
//   connect ──(connect limit passes)──────────────────────────> not a handheld
//      │ refused, unreachable ─────────────────────────────────> not a handheld
//      └─ connected ─ read ──(first 4 bytes are not the tag)──> not a handheld
//                       ├──(peer closes, error, read limit)──> not a handheld
//                       └──(148 bytes with tag 0xCAFECAFE)───> a handheld
// Each probe has one deadline, the connect limit, moved to the read limit
// when the connect succeeds; one timer for the whole sweep fires at the
// earliest deadline and ends the probes that are overdue (or due within a
// few milliseconds, so that a wave ends in one go). A new probe starts
// when one ends, so that at most `inFlight` run at once, in the order of
// the candidates.

#include "base/asio.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct ProbeLimits {
    std::chrono::milliseconds connect{300}; // LAN answers take milliseconds
    std::chrono::milliseconds read{1000};
    std::size_t inFlight = 256;
};

// Thread contract: everything runs on the io_context's thread; start and
// cancel are called there too.
class ProbeSweep : public std::enable_shared_from_this<ProbeSweep> {
public:
    // Called for each handheld as soon as its record is whole.
    using FoundHandler = std::function<void(std::uint32_t address)>;
    // Called once when every probe has ended, with every handheld found in
    // the order they answered; never before start() has returned. Not
    // called after cancel().
    using DoneHandler = std::function<void(const std::vector<std::uint32_t>& found)>;

    static std::shared_ptr<ProbeSweep> start(asio::io_context& io, std::vector<std::uint32_t> candidates,
                                             const ProbeLimits& limits, FoundHandler onFound, DoneHandler onDone);

    // Ends every probe at once; no handler is called any more.
    void cancel();

    ProbeSweep(asio::io_context& io, std::vector<std::uint32_t> candidates, const ProbeLimits& limits,
               FoundHandler onFound, DoneHandler onDone);

private:
    struct Probe;
    using Clock = std::chrono::steady_clock;

    void launch_more();
    void launch(std::uint32_t address);
    // Makes the sweep's timer fire no later than `deadline`.
    void arm_limit(Clock::time_point deadline);
    void end_overdue();
    void read_more(const std::shared_ptr<Probe>& probe);
    void finish(const std::shared_ptr<Probe>& probe, bool handheld);

    asio::io_context& io_;
    const std::vector<std::uint32_t> candidates_;
    const ProbeLimits limits_;
    FoundHandler onFound_;
    DoneHandler onDone_;
    std::size_t next_ = 0;
    std::vector<std::shared_ptr<Probe>> running_;
    std::vector<std::uint32_t> found_;
    bool cancelled_ = false;
    asio::steady_timer limit_;
    bool limitArmed_ = false;
    Clock::time_point limitAt_;
};
