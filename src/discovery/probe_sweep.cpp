#include "discovery/probe_sweep.h"

#include <algorithm>
#include <array>

#include "core/wire_format.h"

struct ProbeSweep::Probe {
    explicit Probe(asio::io_context& io) : socket(io) {}
    std::uint32_t address = 0;
    asio::ip::tcp::socket socket;
    Clock::time_point deadline; // the connect limit, then the read limit
    std::array<unsigned char, kGameDataSize> record{};
    std::size_t received = 0;
    bool done = false;
};

std::shared_ptr<ProbeSweep> ProbeSweep::start(asio::io_context& io, std::vector<std::uint32_t> candidates,
                                              const ProbeLimits& limits, FoundHandler onFound, DoneHandler onDone)
{
    auto sweep = std::make_shared<ProbeSweep>(io, std::move(candidates), limits, std::move(onFound), std::move(onDone));
    // Posted, so that even an empty sweep reports after start() has returned.
    asio::post(io, [sweep] { sweep->launch_more(); });
    return sweep;
}

ProbeSweep::ProbeSweep(asio::io_context& io, std::vector<std::uint32_t> candidates, const ProbeLimits& limits,
                       FoundHandler onFound, DoneHandler onDone)
    : io_(io), candidates_(std::move(candidates)), limits_(limits), onFound_(std::move(onFound)),
      onDone_(std::move(onDone)), limit_(io)
{
}

void ProbeSweep::cancel()
{
    cancelled_ = true;
    limit_.cancel();
    for (const auto& probe : running_) {
        probe->done = true;
        asio::error_code ignored;
        probe->socket.close(ignored);
    }
    running_.clear();
}

void ProbeSweep::launch_more()
{
    while (!cancelled_ && running_.size() < std::max<std::size_t>(limits_.inFlight, 1) && next_ < candidates_.size())
        launch(candidates_[next_++]);
    if (!cancelled_ && running_.empty() && next_ == candidates_.size()) {
        cancelled_ = true; // once
        onDone_(found_);
    }
}

void ProbeSweep::launch(std::uint32_t address)
{
    auto probe = std::make_shared<Probe>(io_);
    probe->address = address;
    probe->deadline = Clock::now() + limits_.connect;
    running_.push_back(probe);
    arm_limit(probe->deadline);
    auto self = shared_from_this();
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4(address), static_cast<unsigned short>(kVitaPort));
    probe->socket.async_connect(endpoint, [self, probe](const asio::error_code& error) {
        if (probe->done)
            return;
        if (error) {
            self->finish(probe, false);
            return;
        }
        probe->deadline = Clock::now() + self->limits_.read;
        self->arm_limit(probe->deadline);
        self->read_more(probe);
    });
}

void ProbeSweep::arm_limit(Clock::time_point deadline)
{
    if (limitArmed_ && limitAt_ <= deadline)
        return;
    limitArmed_ = true;
    limitAt_ = deadline;
    limit_.expires_at(deadline);
    limit_.async_wait([self = shared_from_this()](const asio::error_code& error) {
        if (!error)
            self->end_overdue();
    });
}

void ProbeSweep::end_overdue()
{
    // Probes started together have deadlines microseconds apart: ending
    // those due within a few milliseconds at once spares the event loop a
    // wake-up for each of them.
    constexpr auto kSlack = std::chrono::milliseconds(10);
    limitArmed_ = false;
    const auto now = Clock::now();
    std::vector<std::shared_ptr<Probe>> overdue;
    for (const auto& probe : running_)
        if (probe->deadline <= now + kSlack)
            overdue.push_back(probe);
    for (const auto& probe : overdue)
        finish(probe, false);
    if (cancelled_ || running_.empty())
        return;
    Clock::time_point next = running_.front()->deadline;
    for (const auto& probe : running_)
        next = std::min(next, probe->deadline);
    arm_limit(next);
}

void ProbeSweep::read_more(const std::shared_ptr<Probe>& probe)
{
    auto self = shared_from_this();
    probe->socket.async_read_some(
        asio::buffer(probe->record.data() + probe->received, probe->record.size() - probe->received),
        [self, probe](const asio::error_code& error, std::size_t bytes) {
            if (probe->done)
                return;
            probe->received += bytes;
            if (probe->received >= 4) {
                GameData header{};
                std::copy_n(probe->record.data(), 4, header.magic);
                if (game_magic(header) != kGameMagic) {
                    self->finish(probe, false);
                    return;
                }
            }
            if (probe->received == probe->record.size()) {
                self->finish(probe, true);
                return;
            }
            if (error) {
                self->finish(probe, false);
                return;
            }
            self->read_more(probe);
        });
}

void ProbeSweep::finish(const std::shared_ptr<Probe>& probe, bool handheld)
{
    if (probe->done)
        return;
    probe->done = true;
    asio::error_code ignored;
    probe->socket.close(ignored);
    running_.erase(std::remove(running_.begin(), running_.end(), probe), running_.end());
    if (cancelled_)
        return;
    if (handheld) {
        found_.push_back(probe->address);
        onFound_(probe->address);
    }
    launch_more();
}
