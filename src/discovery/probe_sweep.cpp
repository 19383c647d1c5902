#include "discovery/probe_sweep.h"

#include <algorithm>
#include <array>

#include "core/wire_format.h"

struct ProbeSweep::Probe {
    explicit Probe(asio::io_context& io) : socket(io), limit(io) {}
    std::uint32_t address = 0;
    asio::ip::tcp::socket socket;
    asio::steady_timer limit;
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
      onDone_(std::move(onDone))
{
}

void ProbeSweep::cancel()
{
    cancelled_ = true;
    for (const auto& probe : running_) {
        probe->done = true;
        asio::error_code ignored;
        probe->limit.cancel();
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
    running_.push_back(probe);
    auto self = shared_from_this();
    probe->limit.expires_after(limits_.connect);
    probe->limit.async_wait([self, probe](const asio::error_code& error) {
        if (!error)
            self->finish(probe, false);
    });
    const asio::ip::tcp::endpoint endpoint(asio::ip::address_v4(address), static_cast<unsigned short>(kVitaPort));
    probe->socket.async_connect(endpoint, [self, probe](const asio::error_code& error) {
        if (probe->done)
            return;
        if (error) {
            self->finish(probe, false);
            return;
        }
        probe->limit.expires_after(self->limits_.read);
        probe->limit.async_wait([self, probe](const asio::error_code& timerError) {
            if (!timerError)
                self->finish(probe, false);
        });
        self->read_more(probe);
    });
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
    probe->limit.cancel();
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
