#pragma once

// The library thread: finds the Discord client, handshakes, keeps the
// newest presence and sends it whenever connected, answers the client and
// reconnects: at once when the client's endpoint appears, else with a
// growing delay.
//
// Thread contract: the constructor starts the thread, the destructor stops
// and joins it; set_presence may be called from any thread. Everything the
// connection needs (transport, decoder, backoff, rate limiter) belongs to
// the library thread alone; only the fields below mutex_ are shared.

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "backoff.h"
#include "event_queue.h"
#include "frame_codec.h"
#include "presence.h"
#include "rate_limiter.h"
#include "transport.h"

namespace discord_ipc {

// The time as the library thread reads it: the steady clock, or in tests a
// clock they step. A stepped clock also learns when the thread waits to
// reconnect, so a test can step it to that moment and not sleep through it.
class ClientClock {
public:
    using Clock = std::chrono::steady_clock;
    virtual ~ClientClock() = default;
    virtual Clock::time_point now() = 0;
    // The thread waits for `deadline` (or a stop) before it next connects.
    virtual void reconnect_wait(Clock::time_point deadline) { static_cast<void>(deadline); }
};

// The steady clock, shared by every client that is given no other.
ClientClock& steady_client_clock();

class IpcClient {
public:
    using Clock = ClientClock::Clock;

    // How long the client may take to answer the handshake with READY.
    static constexpr std::chrono::seconds kReadyTimeLimit{10};
    // How long one frame may take to leave when the client does not read.
    static constexpr std::chrono::seconds kWriteTimeLimit{2};
    // How long a connection must stay up after READY before it counts as
    // working and the reconnect delay starts again from its shortest: a
    // client that sends READY and then breaks the protocol or closes is
    // retried with a growing delay, like an absent one.
    static constexpr std::chrono::seconds kProvenAfter{5};
    // How soon a socket that has just appeared is tried again when it did
    // not take the first connection: it is made a moment before it listens.
    static constexpr std::chrono::milliseconds kListenGrace{100};
    // How long a stop waits for the client to answer the clear that ends a
    // connection: the socket's close alone no longer makes every client drop
    // the presence, so the clear has to be seen through.
    static constexpr std::chrono::milliseconds kClearAnswerLimit{250};

    // The last three only for tests: a rate window they can wait out, a
    // transport made in a state the client has to cope with, and a clock
    // they step (it must outlive the client).
    IpcClient(std::string applicationId, EventQueue& events,
              std::chrono::milliseconds rateWindow = RateLimiter::kWindow,
              std::unique_ptr<Transport> transport = std::make_unique<Transport>(),
              ClientClock& clock = steady_client_clock());
    // While connected and once a presence has been handed over, clears the
    // presence (unless the client has answered a clear as the connection's
    // last request) and waits up to
    // kClearAnswerLimit for the client's answer to it; the limiter does not
    // hold that clear back. Then stops and joins the thread without waiting
    // out a reconnect delay. A client that has stopped reading holds no
    // write, that one or one already waiting, for longer than
    // Transport::kStoppedWriteLimit.
    ~IpcClient();
    IpcClient(const IpcClient&) = delete;
    IpcClient& operator=(const IpcClient&) = delete;

    // Makes `presence` (nothing: a clear) the pending one and wakes the
    // thread; a presence equal to the pending one is ignored.
    void set_presence(std::optional<Presence> presence);

private:
    struct Pending {
        bool stopping;
        uint64_t version;
        std::optional<Presence> presence;
    };

    void run();
    void run_session();
    // Reads what has arrived and handles every whole frame; false when the
    // session ends.
    bool read_frames(FrameDecoder& decoder);
    // Handles one frame of the session; false when the session ends.
    bool handle_frame(const Frame& frame);
    bool send_presence(const Pending& pending);
    // The end of a session that saw READY, at a stop: the confirmed clear.
    void clear_before_close(const Pending& pending, FrameDecoder& decoder);
    void wait_out(Clock::time_point until);
    // Like wait_out, and ends once the transport sees that an endpoint may
    // have appeared: true then.
    bool wait_for_client(Clock::time_point until);
    // Rounded up to whole milliseconds, never negative.
    std::chrono::milliseconds until(Clock::time_point deadline);
    bool proved_itself();
    Pending pending();
    bool stopping();

    const std::string applicationId_;
    EventQueue& events_;
    ClientClock& clock_;

    std::mutex mutex_;
    // Guarded by mutex_:
    std::optional<Presence> presence_; // the newest presence, or a clear
    uint64_t version_ = 0;             // counts hand-overs; 0: nothing handed over yet
    bool stopping_ = false;

    // The library thread's own:
    const std::unique_ptr<Transport> transport_; // wake() is called from other threads
    Backoff backoff_;       // after a connection: refused, broken or lost
    Backoff absentBackoff_; // while no endpoint accepts, where the transport cannot tell one appearing
    RateLimiter limiter_;
    uint64_t sentVersion_ = 0;               // the version last sent on this connection
    uint64_t nonce_ = 0;                     // of the last SET_ACTIVITY sent
    bool lastSentClear_ = false;             // that request, on this connection, was a clear
    bool lastAnswered_ = false;              // and the client has answered it
    std::optional<Clock::time_point> readyAt_; // when this connection's READY came
    bool noClientReported_ = false;          // since the last connection was made

    std::thread thread_; // last: starts after everything above exists
};

} // namespace discord_ipc
