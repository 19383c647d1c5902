#pragma once

// A TCP client with one worker thread of its own: a blocking connect with a
// time limit, one-shot asynchronous reads whose callbacks run on the worker,
// and a disconnect that may be called from inside such a callback.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <asio.hpp>

#include "handheld/host_lookup.h"

// Thrown by TcpClient::connect. timed_out() tells a connect that ran into its
// time limit apart from one that failed for any other reason.
class ConnectError : public std::runtime_error {
public:
    ConnectError(const std::string& what, bool timedOut)
        : std::runtime_error(what), timedOut_(timedOut) {}
    bool timed_out() const { return timedOut_; }

private:
    bool timedOut_;
};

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

// Thread contract: connect() and cancel_connects() may be called from any
// thread; async_read() and disconnect() from any thread, including from
// inside a read callback. The socket and everything Asio owns are touched only
// on the worker thread. Connected sockets use TCP keepalive (see keepalive.h).
class TcpClient {
public:
    using ReadCallback = std::function<void(const ReadResult&)>;

    // Starts the worker thread.
    TcpClient();
    // Disconnects, drops a pending read without calling it, waits for a
    // callback that is running, and joins the worker thread.
    ~TcpClient();
    TcpClient(const TcpClient&) = delete;
    TcpClient& operator=(const TcpClient&) = delete;

    // Resolves `host` and connects to it on `port`, blocking the calling
    // thread until the client is connected; otherwise throws ConnectError and
    // leaves it disconnected. Throws at once, touching nothing, while the
    // client is still connected or after cancel_connects(). `timeoutMs` bounds
    // the resolution and the connect together; 0 or less sets no limit of our
    // own (the system's resolver and connect limits still apply).
    void connect(const std::string& host, int port, long timeoutMs);

    // connect() and then async_read(request, callback) in one hand-over to
    // the worker: on success the read has started when this returns; on
    // failure it throws as connect() does, and `callback` is never called.
    // `onConnected`, when given, runs on the worker once connected, before
    // the read starts, so it always comes before `callback`.
    void connect_and_read(const std::string& host, int port, long timeoutMs, const ReadRequest& request,
                          ReadCallback callback, std::function<void()> onConnected = {});

    // Reads as `request` asks. Returns at once; `callback` later runs exactly
    // once on the worker thread: with success and the bytes gathered when any
    // arrived, or with failure after the client has disconnected itself when
    // none did (peer closed, receive error, deadline, or not connected).
    // disconnect() drops it instead.
    void async_read(const ReadRequest& request, ReadCallback callback);

    // Closes the connection at once and drops a pending read without calling
    // its callback. The client is then ready for the next connect().
    void disconnect();

    // For shutdown: ends a connect in progress at once and makes every later
    // connect() throw at once.
    void cancel_connects();

private:
    struct Attempt;
    struct Read;

    void run_attempt(const std::shared_ptr<Attempt>& attempt, const std::string& host, int port, long timeoutMs);
    void start_attempt(const std::shared_ptr<Attempt>& attempt, const std::string& host, int port, long timeoutMs);
    void start_lookup(const std::string& host, int port, const std::string& key);
    void connect_next(const std::shared_ptr<Attempt>& attempt);
    void finish_attempt(const std::shared_ptr<Attempt>& attempt, const asio::error_code& error);
    void start_read(std::uint64_t generation, const ReadRequest& request);
    void receive_more(const std::shared_ptr<Read>& read);
    void finish_read(const std::shared_ptr<Read>& read);
    void close_socket();

    // Declared first so that it outlives the objects that use it.
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> keepRunning_;

    // Touched only on the worker thread.
    asio::ip::tcp::socket socket_;
    asio::steady_timer deadline_;
    asio::steady_timer readDeadline_;
    std::shared_ptr<Read> read_; // the read under way, if any
    std::shared_ptr<LookupGate> lookups_; // closed by the destructor
    std::shared_ptr<Attempt> attempt_;
    std::string lookupUnderWay_; // "host:port" of the name lookup running, if any

    // Protected by mutex_.
    std::mutex mutex_;
    bool connected_ = false;
    bool cancelled_ = false;
    std::uint64_t readGeneration_ = 0; // bumped on disconnect: late read completions are dropped
    ReadCallback readCallback_;

    std::thread worker_;
};
