#pragma once

// How discovery finds the handheld and follows it, over the facts of
// discovery_env.h. Its output is the `discovery` shared record: the address
// in use, the networks searched and the lines the screen shows.
//
// - First look: the address found last (the state file) and the addresses
//   the neighbour table maps to its hardware address, one connect each;
//   then, when none answers, a sweep of every network.
// - Nothing in use: those few attempts again on every pass; a sweep when
//   the backoff allows.
// - In use: after a failed pass of the poller at that address, or once a
//   connect there has gone unanswered, the neighbour table at once; when it
//   knows no other address, a sweep when the backoff allows. The poller is
//   answered as soon as the handheld is used at a new address, or once that
//   look has ended without one. Passes at an address left behind start
//   nothing.
// - The backoff (backoff.h) counts the sweeps that found no handheld at a
//   new address (a sweep that finds only the one in use counts too); it
//   starts over when a handheld is found at a new address, when the
//   networks change, and once the handheld in use has answered without a
//   miss for as long as the current wait.
// - On every pass the networks are listed again. When they change, running
//   probes end, an address in use that lies in none of them is dropped, and
//   a sweep follows at once if nothing is in use. No address outside the
//   swept networks is ever tried.
//
// Thread contract: every call runs on the thread that drives the
// environment's probes.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discovery/discovery_env.h"
#include "discovery/state_file.h"
#include "discovery/sweep_plan.h"

#include <functional>

class Discoverer {
public:
    explicit Discoverer(DiscoveryEnv& env);
    Discoverer(const Discoverer&) = delete;
    Discoverer& operator=(const Discoverer&) = delete;

    // Where the handheld is after a failed pass at `from`: the address in use
    // when it is another than `from`, 0 when it was not found elsewhere.
    using Answer = std::function<void(std::uint32_t address)>;

    // The first look, once.
    void begin();
    // Once per pause of the poller.
    void tick();
    // The poller's pass at `address` brought the handheld's record.
    void record_at(std::uint32_t address);
    // When the backoff next allows the sweep that the handheld's absence
    // wants; nothing while the handheld answers or a sweep runs. The caller
    // calls tick() then, so that the sweep does not wait for a pause.
    std::optional<DiscoveryEnv::Clock::time_point> sweep_due() const;
    // The poller's pass at `address` failed, or its connect there has gone
    // unanswered for a while. `answer`, when set, is called once, on this
    // thread: at once when no look is started, otherwise when the handheld
    // is used at another address or the look has ended.
    void miss_at(std::uint32_t address, Answer answer);

private:
    // Lists the networks again and publishes them; true when they changed.
    bool refresh_networks();
    void networks_changed();
    void publish_status();
    void look_while_away();
    void try_known_addresses(bool sweepAfter);
    bool follow_in_neighbour_table();
    bool sweep_allowed() const;
    void start_sweep();
    void sweep_done(const std::vector<std::uint32_t>& found, std::uint32_t inUseBefore);
    void use(std::uint32_t address);
    void keep_state();
    void forget_misses_after_a_whole_wait();
    // Answers the waiting misses once no look is in flight.
    void answer_when_looked();

    struct Waiting {
        std::uint32_t from; // the address whose pass failed
        Answer answer;
    };

    DiscoveryEnv& env_;
    std::string stateDir_;
    std::string noStateDirBecause_;
    bool stateWriteFailed_ = false;
    std::vector<SweepNetwork> networks_;     // the ones swept: never a /31 or /32
    std::vector<std::string> smallNotes_;    // the /31 and /32 left out
    std::vector<std::string> cutNotes_;
    std::vector<std::uint32_t> handhelds_;   // several that answered the last sweep
    std::optional<HandheldState> known_;     // found last: from the state file, then from the probes
    bool inUse_ = false;                     // known_->address is discovery.host
    std::unique_ptr<ProbeRun> quick_;        // the few attempts at known addresses
    std::unique_ptr<ProbeRun> sweep_;        // the one sweep, if running
    unsigned uselessSweeps_ = 0;
    DiscoveryEnv::Clock::time_point nextSweep_{};
    bool missing_ = false;                   // the address in use has failed since its last record
    DiscoveryEnv::Clock::time_point lastMissAt_{};
    std::vector<Waiting> waiting_;           // failed passes waiting for the look's answer
};
