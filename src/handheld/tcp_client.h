#pragma once

// A TCP client that lives on one io_context and has no thread of its own:
// a connect with a time limit and one-shot reads, each finished through a
// handler that runs on the thread running that io_context.
//
// How an operation ends, drawn once:
//
//   connect:  name lookup -> async_connect to each endpoint in turn -> connected
//             ends early when every endpoint failed, or when the deadline
//             passes (the socket is closed; the error is timed_out)
//   read:     async_read_some until wantBytes have arrived, the peer closes
//             or a receive fails, or until the deadline passes (a receive
//             still pending is cancelled; what arrived counts)
//   disconnect() and destruction close the socket and drop the handler of
//   the operation under way without calling it.
//
// One timer, deadline_, bounds whichever of the two is under way; the
// deadline actor check_deadline() watches it for the client's whole life.
// Each operation notes its deadline in dueAt_ as it starts, and moves the
// timer only when that comes sooner than the timer would ring (each move
// wakes the actor), so the timer may ring early, never late:
//
//   timer rings:  an operation under way, dueAt_ passed  -> it ends
//                 an operation under way, dueAt_ ahead   -> the timer is set to dueAt_
//                 nothing under way                      -> the timer is set out of reach
//
// Operations that follow each other within their time limits thus leave
// the timer alone, bar about one ring and one re-arm per limit.

#include "base/asio.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "handheld/host_lookup.h"

// What one read asks for: at most `maxBytes`, gathered over as many
// receives as it takes until at least `wantBytes` have arrived, the peer
// closes, a receive fails or `deadline` has passed since the read began.
struct ReadRequest {
    std::size_t maxBytes = 0;
    std::size_t wantBytes = 0;
    std::chrono::milliseconds deadline{0}; // bounded by wait_ms (core/wait_limit.h)
};

// The outcome of one read: on success the bytes gathered (at least one),
// on failure none.
struct ReadResult {
    bool success = false;
    std::vector<char> buffer;
};

// Thread contract: every member is called on the one thread that runs the
// io_context, and every handler runs there, never inside the call that
// started its operation. The client must outlive every later run of the
// io_context: its handlers refer to it, as in Asio's own examples.
class TcpClient {
public:
    // Success, asio::error::timed_out for a connect that ran into its time
    // limit, asio::error::already_connected for one asked for while the
    // client was not idle, or the error of the last endpoint tried.
    using ConnectHandler = std::function<void(const asio::error_code&)>;
    using ReadCallback = std::function<void(const ReadResult&)>;

    explicit TcpClient(asio::io_context& io);
    // Closes the socket; a lookup still running is left to finish unheard.
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Neither connecting nor connected: the next connect may start.
    bool idle() const { return step_ == Step::idle; }

    // Resolves `host` and connects to it on `port`; `handler` runs once with
    // the outcome, and the client is then connected or idle again.
    // `timeoutMs` bounds the lookup and the connect together; 0 or less sets
    // no limit of our own (the system's resolver and connect limits still
    // apply). Refused with already_connected, touching nothing, unless idle().
    void async_connect(const std::string& host, int port, long timeoutMs, ConnectHandler handler);

    // Reads as `request` asks; `callback` runs once: with success and the
    // bytes gathered when any arrived (the client stays connected), or with
    // failure once the client has disconnected itself when none did (peer
    // closed, receive error, deadline, or not connected).
    void async_read(const ReadRequest& request, ReadCallback callback);

    // Closes the connection, or gives up a connect under way, at once; the
    // handler of either is dropped without being called. The client is then
    // idle. May be called from inside a read callback.
    void disconnect();

private:
    enum class Step { idle, connecting, connected, reading };
    struct Attempt;
    struct Read;

    void start_lookup(const std::string& host, int port, const std::string& key);
    void connect_next(const std::shared_ptr<Attempt>& attempt);
    void end_connect(const asio::error_code& error);
    void receive_more(const std::shared_ptr<Read>& read);
    void end_read();
    void check_deadline();
    void set_deadline(std::chrono::steady_clock::time_point at);
    void close_socket();

    asio::io_context& io_;
    asio::ip::tcp::socket socket_;
    asio::steady_timer deadline_; // rings at or before dueAt_ (see above)
    asio::steady_timer::time_point dueAt_; // the deadline of the connect or the read under way
    std::shared_ptr<LookupGate> lookups_; // closed by the destructor
    std::string lookupUnderWay_;          // "host:port" of the name lookup running, if any
    Step step_ = Step::idle;
    std::shared_ptr<Attempt> attempt_;    // while connecting
    std::shared_ptr<Read> read_;          // while reading
};
