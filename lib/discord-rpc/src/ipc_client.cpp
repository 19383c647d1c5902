#include "ipc_client.h"

#include <algorithm>
#include <chrono>

#include "discord_rpc.h"
#include "process_id.h"
#include "reply_reader.h"
#include "request_json.h"

namespace discord_ipc {

namespace {

using Clock = IpcClient::Clock;

// A connected, idle thread still wakes now and then; wake() ends it sooner.
constexpr std::chrono::seconds kIdleWait{60};

uint32_t backoff_seed()
{
    return static_cast<uint32_t>(Clock::now().time_since_epoch().count()) ^ static_cast<uint32_t>(current_process_id());
}

class SteadyClientClock final : public ClientClock {
public:
    Clock::time_point now() override { return Clock::now(); }
};

Event disconnected(int code, std::string message)
{
    return Event{Event::Kind::Disconnected, {}, code, std::move(message)};
}

} // namespace

ClientClock& steady_client_clock()
{
    static SteadyClientClock clock;
    return clock;
}

IpcClient::IpcClient(std::string applicationId, EventQueue& events, std::chrono::milliseconds rateWindow,
                     std::unique_ptr<Transport> transport, ClientClock& clock)
    : applicationId_(std::move(applicationId)),
      events_(events),
      clock_(clock),
      transport_(std::move(transport)),
      backoff_(backoff_seed()),
      absentBackoff_(backoff_seed() + 1),
      limiter_(rateWindow),
      thread_([this] { run(); })
{
}

IpcClient::~IpcClient()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    // Also ends a write to a client that has stopped reading.
    transport_->stop();
    thread_.join();
}

void IpcClient::set_presence(std::optional<Presence> presence)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // A repeat of the pending presence changes nothing Discord shows; sent
        // again it would only use up a rate slot that a change then waits for.
        if (version_ != 0 && presence_ == presence)
            return;
        presence_ = std::move(presence);
        ++version_;
    }
    transport_->wake();
}

IpcClient::Pending IpcClient::pending()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return {stopping_, version_, presence_};
}

bool IpcClient::stopping()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return stopping_;
}

void IpcClient::run()
{
    if (!transport_->wake_failure().empty())
        events_.push(Event{Event::Kind::Errored, {}, DISCORD_ERROR_NO_WAKE_CHANNEL, transport_->wake_failure()});
    bool appeared = false; // the last wait ended on an endpoint that may be new
    while (!stopping()) {
        if (transport_->open()) {
            noClientReported_ = false;
            appeared = false;
            absentBackoff_.reset();
            run_session();
            transport_->close();
            if (proved_itself())
                backoff_.reset();
            // A refusal or a broken connection: the delay grows as before.
            wait_out(clock_.now() + backoff_.next());
            continue;
        }
        if (!noClientReported_) {
            noClientReported_ = true;
            events_.push(disconnected(DISCORD_ERROR_NO_CLIENT, "no Discord client found"));
        }
        if (appeared) {
            // A socket is made a moment before it listens: one more look soon.
            appeared = false;
            transport_->wait_for_endpoint(kListenGrace);
            continue;
        }
        // Nothing there: the next look comes when an endpoint appears, the
        // delay only bounding the wait where the transport cannot tell. Kept
        // apart from the delay after failed connections, so that a Discord
        // that is back after a while away is not made to wait for long.
        appeared = wait_for_client(clock_.now() + absentBackoff_.next());
    }
}

bool IpcClient::proved_itself()
{
    return readyAt_ && clock_.now() - *readyAt_ >= kProvenAfter;
}

bool IpcClient::wait_for_client(Clock::time_point deadline)
{
    while (!stopping() && clock_.now() < deadline) {
        clock_.reconnect_wait(deadline);
        if (transport_->wait_for_endpoint(until(deadline)) == Transport::WaitResult::EndpointMayBeThere)
            return true;
    }
    return false;
}

// Rounded up: a wait that ended a fraction of a millisecond early would be
// followed by zero-length waits until the deadline, a short spin.
std::chrono::milliseconds IpcClient::until(Clock::time_point deadline)
{
    return std::max(std::chrono::milliseconds(0), std::chrono::ceil<std::chrono::milliseconds>(deadline - clock_.now()));
}

// Sleeps until `deadline`; a new presence wakes the thread, but only a stop
// ends the wait early, so updates never make reconnects more frequent.
void IpcClient::wait_out(Clock::time_point deadline)
{
    while (!stopping() && clock_.now() < deadline) {
        clock_.reconnect_wait(deadline);
        transport_->wait(until(deadline));
    }
}

void IpcClient::run_session()
{
    // Before anything can fail: a session that never saw READY must not
    // count the last one's.
    readyAt_.reset();
    if (!transport_->write_all(encode_frame(Opcode::Handshake, handshake_json(applicationId_)), kWriteTimeLimit)) {
        events_.push(disconnected(DISCORD_ERROR_CONNECTION_LOST, "connection lost"));
        return;
    }
    sentVersion_ = 0;
    lastSentClear_ = false;
    lastAnswered_ = false;
    const Clock::time_point readyDeadline = clock_.now() + kReadyTimeLimit;
    FrameDecoder decoder;

    for (;;) {
        const bool ready = readyAt_.has_value();
        const Pending now = pending();
        if (now.stopping) {
            if (ready)
                clear_before_close(now, decoder);
            return;
        }
        Clock::time_point wakeAt = ready ? clock_.now() + kIdleWait : readyDeadline;
        if (ready && now.version != 0 && now.version != sentVersion_) {
            const Clock::time_point freeAt = limiter_.next_free(clock_.now());
            if (freeAt <= clock_.now()) {
                if (!send_presence(now)) {
                    events_.push(disconnected(DISCORD_ERROR_CONNECTION_LOST, "connection lost"));
                    return;
                }
                continue;
            }
            wakeAt = std::min(wakeAt, freeAt);
        }
        if (!ready && clock_.now() >= readyDeadline) {
            events_.push(disconnected(DISCORD_ERROR_NO_READY, "no READY from Discord in time"));
            return;
        }

        if (transport_->wait(until(wakeAt)) == Transport::WaitResult::Readable && !read_frames(decoder))
            return;
    }
}

void IpcClient::clear_before_close(const Pending& pending, FrameDecoder& decoder)
{
    // A caller that never handed a presence over (a handshake that only asks
    // who the user is) has nothing to clear.
    if (pending.version == 0)
        return;
    const Clock::time_point deadline = clock_.now() + kClearAnswerLimit;
    // A presence handed over but not sent yet would be cleared at once: the
    // clear goes in its place.
    if (!lastSentClear_ && !send_presence(Pending{true, pending.version, std::nullopt}))
        return;
    while (!lastAnswered_ && clock_.now() < deadline)
        if (transport_->wait(until(deadline)) == Transport::WaitResult::Readable && !read_frames(decoder))
            return;
}

bool IpcClient::read_frames(FrameDecoder& decoder)
{
    char buffer[16 * 1024];
    const long got = transport_->read_some(buffer, sizeof buffer);
    if (got == Transport::kNothingYet)
        return true;
    if (got <= 0) {
        events_.push(disconnected(DISCORD_ERROR_CONNECTION_LOST, "connection lost"));
        return false;
    }
    decoder.feed(buffer, static_cast<std::size_t>(got));
    Frame frame;
    FrameDecoder::Result result;
    while ((result = decoder.next(frame)) == FrameDecoder::Result::Frame)
        if (!handle_frame(frame))
            return false;
    if (result == FrameDecoder::Result::Error) {
        events_.push(disconnected(DISCORD_ERROR_PROTOCOL, std::string("protocol error: ") + describe(decoder.error())));
        return false;
    }
    return true;
}

bool IpcClient::handle_frame(const Frame& frame)
{
    switch (frame.opcode) {
    case Opcode::Ping:
        if (!transport_->write_all(encode_frame(Opcode::Pong, frame.payload), kWriteTimeLimit)) {
            events_.push(disconnected(DISCORD_ERROR_CONNECTION_LOST, "connection lost"));
            return false;
        }
        return true;
    case Opcode::Pong:
        return true;
    case Opcode::Close: {
        CloseReason reason = read_close(frame.payload);
        events_.push(disconnected(reason.code, std::move(reason.message)));
        return false;
    }
    case Opcode::Handshake:
        events_.push(disconnected(DISCORD_ERROR_PROTOCOL, "protocol error: handshake from the server"));
        return false;
    case Opcode::Frame:
        break;
    }

    ServerMessage message = read_server_frame(frame.payload);
    if (message.kind == ServerMessage::Kind::Ready) {
        // Only the first READY of a connection counts: a repeat would move
        // the proof time on (a client repeating it would never see the delay
        // reset) and cost a rate slot for a presence already sent.
        if (readyAt_)
            return true;
        readyAt_ = clock_.now();
        sentVersion_ = 0; // the pending presence goes out again after every READY
        events_.push(Event{Event::Kind::Ready, std::move(message.user), 0, {}});
        return true;
    }
    if (!readyAt_)
        return true; // frames before READY answer nothing of ours
    if (message.kind != ServerMessage::Kind::Other && message.nonce == std::to_string(nonce_))
        lastAnswered_ = true;
    if (message.kind == ServerMessage::Kind::Error)
        events_.push(Event{Event::Kind::Errored, {}, message.code, std::move(message.message)});
    else if (message.kind == ServerMessage::Kind::ActivityAccepted)
        events_.push(Event{Event::Kind::PresenceAccepted, {}, 0, {}});
    return true;
}

bool IpcClient::send_presence(const Pending& pending)
{
    const std::string payload = set_activity_json(pending.presence, current_process_id(), ++nonce_);
    limiter_.record(clock_.now());
    sentVersion_ = pending.version;
    lastSentClear_ = !pending.presence;
    lastAnswered_ = false;
    return transport_->write_all(encode_frame(Opcode::Frame, payload), kWriteTimeLimit);
}

} // namespace discord_ipc
