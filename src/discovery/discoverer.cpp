#include "discovery/discoverer.h"

#include <algorithm>

#include "core/change_signal.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "discovery/backoff.h"
#include "discovery/ipv4.h"

namespace {

void publish_host(const std::string& host)
{
    {
        std::lock_guard<std::mutex> lock(discoveryLock);
        if (discovery.host == host)
            return;
        discovery.host = host;
    }
    note_change(Change::discovery);
}

std::vector<std::string> texts(const std::vector<std::uint32_t>& addresses)
{
    std::vector<std::string> result;
    for (std::uint32_t address : addresses)
        result.push_back(ipv4_text(address));
    return result;
}

} // namespace

Discoverer::Discoverer(DiscoveryEnv& env) : env_(env) {}

void Discoverer::begin()
{
    stateDir_ = env_.state_directory(noStateDirBecause_);
    refresh_networks();
    publish_status();
    if (!stateDir_.empty())
        if (const auto text = env_.read_state(stateDir_))
            known_ = parse_handheld_state(*text);
    try_known_addresses(true);
}

void Discoverer::tick()
{
    if (refresh_networks())
        networks_changed();
    if (!inUse_)
        look_while_away();
    else if (!missing_)
        forget_misses_after_a_whole_wait();
    else if (!quick_ && sweep_allowed())
        // Still failing at the address in use: sweep again as the backoff allows.
        start_sweep();
    answer_when_looked();
}

void Discoverer::record_at(std::uint32_t address)
{
    if (!inUse_ || address != known_->address)
        return;
    missing_ = false;
    forget_misses_after_a_whole_wait();
}

void Discoverer::miss_at(std::uint32_t address, Answer answer)
{
    if (refresh_networks())
        networks_changed();
    // An address left behind: the poller is told the one in use.
    if (inUse_ && address != known_->address) {
        if (answer)
            answer(known_->address);
        return;
    }
    if (answer)
        waiting_.push_back(Waiting{address, std::move(answer)});
    if (!inUse_) {
        look_while_away();
    } else {
        missing_ = true;
        lastMissAt_ = env_.now();
        if (!quick_ && !follow_in_neighbour_table() && sweep_allowed())
            start_sweep();
    }
    answer_when_looked();
}

std::optional<DiscoveryEnv::Clock::time_point> Discoverer::sweep_due() const
{
    if (sweep_ || networks_.empty() || (inUse_ && !missing_))
        return std::nullopt;
    return nextSweep_;
}

void Discoverer::forget_misses_after_a_whole_wait()
{
    // Answering without a miss for a whole wait: the next absence starts afresh.
    if (uselessSweeps_ > 0 && env_.now() - lastMissAt_ >= sweep_backoff(uselessSweeps_))
        uselessSweeps_ = 0;
}

void Discoverer::answer_when_looked()
{
    if (quick_ || sweep_)
        return;
    std::vector<Waiting> waiting;
    waiting.swap(waiting_);
    for (const Waiting& miss : waiting)
        miss.answer(inUse_ && known_->address != miss.from ? known_->address : 0);
}

void Discoverer::look_while_away()
{
    if (quick_ || sweep_)
        return;
    if (sweep_allowed())
        start_sweep();
    else
        try_known_addresses(false);
}

bool Discoverer::refresh_networks()
{
    const std::vector<NetInterface> interfaces = env_.interfaces();
    // Loopback is always listed: an empty list means the system could not
    // be asked, and the networks stay as they were.
    if (interfaces.empty())
        return false;
    std::vector<SweepNetwork> networks;
    std::vector<std::string> smallNotes;
    std::vector<std::string> cutNotes;
    for (const SweepNetwork& network : plan_networks(interfaces)) {
        if (too_small(network)) {
            smallNotes.push_back(too_small_note(network));
            continue;
        }
        networks.push_back(network);
        const std::string note = cut_note(network);
        if (!note.empty())
            cutNotes.push_back(note);
    }
    const bool changed = !same_networks(networks, networks_);
    networks_ = networks;
    if (changed || smallNotes != smallNotes_ || cutNotes != cutNotes_) {
        smallNotes_ = smallNotes;
        cutNotes_ = cutNotes;
        publish_status();
    }
    return changed;
}

void Discoverer::networks_changed()
{
    quick_.reset();
    sweep_.reset();
    if (inUse_ && !in_swept_range(networks_, known_->address)) {
        inUse_ = false;
        publish_host("");
    }
    handhelds_.erase(std::remove_if(handhelds_.begin(), handhelds_.end(),
                                    [this](std::uint32_t address) { return !in_swept_range(networks_, address); }),
                     handhelds_.end());
    if (handhelds_.size() < 2)
        handhelds_.clear();
    publish_status();
    uselessSweeps_ = 0;
    nextSweep_ = {};
}

void Discoverer::publish_status()
{
    std::vector<std::string> searching;
    for (const SweepNetwork& network : networks_)
        searching.push_back(network_text(network));
    std::vector<std::string> notes = cutNotes_;
    notes.insert(notes.end(), smallNotes_.begin(), smallNotes_.end());
    if (stateDir_.empty())
        notes.push_back("No state directory (" + noStateDirBecause_ + "): the address found is not kept");
    if (stateWriteFailed_)
        notes.push_back("Cannot write the state file in " + stateDir_ + ": the address found is not kept");
    const std::vector<std::string> handhelds = texts(handhelds_);
    {
        std::lock_guard<std::mutex> lock(discoveryLock);
        if (discovery.searching == searching && discovery.notes == notes && discovery.handhelds == handhelds)
            return;
        discovery.searching = searching;
        discovery.notes = notes;
        discovery.handhelds = handhelds;
    }
    note_change(Change::discovery);
}

// One connect each to the address found last and the addresses the
// neighbour table maps to its hardware address; with `sweepAfter`, a
// sweep of the rest when none of them answers.
void Discoverer::try_known_addresses(bool sweepAfter)
{
    const AttemptPlan plan = plan_attempts(known_, known_ ? env_.neighbours() : std::vector<Neighbour>{}, networks_);
    if (plan.first.empty()) {
        if (sweepAfter)
            start_sweep();
        return;
    }
    quick_ = env_.probe(plan.first, [this](std::uint32_t address) {
        if (!inUse_)
            use(address);
    }, [this, sweepAfter](const std::vector<std::uint32_t>&) {
        quick_.reset();
        if (sweepAfter && !inUse_)
            start_sweep();
        answer_when_looked();
    });
}

// After a failed pass: the addresses the neighbour table now maps to the
// hardware address in use. False when it knows none.
bool Discoverer::follow_in_neighbour_table()
{
    const auto moved = neighbours_with(known_->hardware, known_->address, env_.neighbours(), networks_);
    if (moved.empty())
        return false;
    const std::uint32_t from = known_->address;
    quick_ = env_.probe(moved, [this](std::uint32_t address) { use(address); },
                        [this, from](const std::vector<std::uint32_t>& found) {
                            quick_.reset();
                            // Not there either: on to the sweep.
                            if (found.empty() && inUse_ && known_->address == from && sweep_allowed())
                                start_sweep();
                            answer_when_looked();
                        });
    return true;
}

bool Discoverer::sweep_allowed() const
{
    return !sweep_ && !networks_.empty() && env_.now() >= nextSweep_;
}

void Discoverer::start_sweep()
{
    const std::vector<std::uint32_t> candidates = plan_attempts(std::nullopt, {}, networks_).sweep;
    if (candidates.empty())
        return;
    const std::uint32_t inUseBefore = inUse_ ? known_->address : 0;
    auto usedOne = std::make_shared<bool>(false);
    sweep_ = env_.probe(candidates, [this, usedOne](std::uint32_t address) {
        // The first answer is used at once; the sweep goes on.
        if (!*usedOne) {
            *usedOne = true;
            use(address);
        }
    }, [this, inUseBefore](const std::vector<std::uint32_t>& found) { sweep_done(found, inUseBefore); });
}

void Discoverer::sweep_done(const std::vector<std::uint32_t>& found, std::uint32_t inUseBefore)
{
    sweep_.reset();
    const bool foundNew = std::any_of(found.begin(), found.end(),
                                      [inUseBefore](std::uint32_t address) { return address != inUseBefore; });
    uselessSweeps_ = foundNew ? 0 : uselessSweeps_ + 1;
    nextSweep_ = env_.now() + sweep_backoff(uselessSweeps_);
    handhelds_ = found.size() > 1 ? found : std::vector<std::uint32_t>{};
    publish_status();
    answer_when_looked();
}

void Discoverer::use(std::uint32_t address)
{
    if (inUse_ && known_->address == address)
        return;
    inUse_ = true;
    missing_ = false;
    // A handheld at a new address: the next absence starts afresh.
    uselessSweeps_ = 0;
    nextSweep_ = {};
    std::string hardware;
    for (const Neighbour& neighbour : env_.neighbours())
        if (neighbour.address == address)
            hardware = neighbour.hardware;
    if (hardware.empty() && known_ && known_->address == address)
        hardware = known_->hardware;
    known_ = HandheldState{address, hardware};
    publish_host(ipv4_text(address));
    keep_state();
    // The poller need not wait for the rest of the look.
    std::vector<Waiting> waiting;
    for (Waiting& miss : waiting_)
        if (miss.from == address)
            waiting.push_back(std::move(miss));
        else
            miss.answer(address);
    waiting_.swap(waiting);
}

void Discoverer::keep_state()
{
    if (stateDir_.empty())
        return;
    const bool failed = !env_.write_state(stateDir_, format_handheld_state(*known_));
    if (failed == stateWriteFailed_)
        return;
    stateWriteFailed_ = failed;
    if (failed)
        post_message("Cannot write the state file in " + stateDir_ + ": the address found is not kept");
    publish_status();
}
