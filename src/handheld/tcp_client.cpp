#include "handheld/tcp_client.h"

#include <chrono>
#include <future>
#include <optional>

#include "core/wait_limit.h"
#include "platform/keepalive.h"

// One connect attempt, shared by the handlers that may finish it: the
// resolution, each endpoint's connect, the deadline and a cancellation.
// Whichever comes first finishes it; `done` makes the others no-ops.
struct TcpClient::Attempt {
    std::promise<asio::error_code> outcome;
    bool done = false;
    Endpoints endpoints;
    std::size_t next = 0;
    asio::error_code lastError = asio::error::host_not_found;
    std::string lookupKey; // "host:port" while it waits for a lookup's answer
    // connect_and_read's read, started by finish_attempt on success.
    std::optional<ReadRequest> thenRead;
    ReadCallback thenCallback;
    std::function<void()> onConnected;
};

// One read under way: the bytes gathered so far. Whichever ends it first
// (enough bytes, the stream's end or error, the deadline) finishes it;
// `done` makes the others no-ops.
struct TcpClient::Read {
    std::uint64_t generation = 0;
    std::size_t wantBytes = 0;
    std::vector<char> buffer;
    std::size_t received = 0;
    bool done = false;
};

TcpClient::TcpClient()
    : keepRunning_(asio::make_work_guard(io_)), socket_(io_), deadline_(io_), readDeadline_(io_),
      lookups_(std::make_shared<LookupGate>(io_))
{
    worker_ = std::thread([this] { io_.run(); });
}

TcpClient::~TcpClient()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = false;
        cancelled_ = true;
        readCallback_ = nullptr;
    }
    // A lookup still running on its own thread is left to finish unheard.
    lookups_->close();
    // stop() lets a handler that is running finish; the rest are dropped.
    keepRunning_.reset();
    io_.stop();
    worker_.join();
}

void TcpClient::connect(const std::string& host, int port, long timeoutMs)
{
    run_attempt(std::make_shared<Attempt>(), host, port, timeoutMs);
}

void TcpClient::connect_and_read(const std::string& host, int port, long timeoutMs, const ReadRequest& request,
                                 ReadCallback callback, std::function<void()> onConnected)
{
    auto attempt = std::make_shared<Attempt>();
    attempt->thenRead = request;
    attempt->thenCallback = std::move(callback);
    attempt->onConnected = std::move(onConnected);
    run_attempt(attempt, host, port, timeoutMs);
}

void TcpClient::run_attempt(const std::shared_ptr<Attempt>& attempt, const std::string& host, int port,
                            long timeoutMs)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_)
            throw ConnectError("connect cancelled", false);
        if (connected_)
            throw ConnectError("still connected", false);
    }
    auto outcome = attempt->outcome.get_future();
    asio::post(io_, [this, attempt, host, port, timeoutMs] { start_attempt(attempt, host, port, timeoutMs); });
    // Finished on the worker by success, failure, the deadline or cancel_connects().
    const asio::error_code error = outcome.get();
    if (error == asio::error::timed_out)
        throw ConnectError("connect timed out", true);
    if (error)
        throw ConnectError(error.message(), false);
    // With a read, the worker has marked the client connected itself, and
    // the read may have ended (and disconnected it) by now.
    if (!attempt->thenRead) {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = true;
    }
}

void TcpClient::start_attempt(const std::shared_ptr<Attempt>& attempt, const std::string& host, int port,
                              long timeoutMs)
{
    {
        // cancel_connects() may have run between connect()'s check and here.
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_) {
            attempt->done = true;
            attempt->outcome.set_value(asio::error::operation_aborted);
            return;
        }
    }
    attempt_ = attempt;
    if (timeoutMs > 0) {
        deadline_.expires_after(wait_ms(timeoutMs));
        deadline_.async_wait([this, attempt](const asio::error_code& error) {
            if (!error)
                finish_attempt(attempt, asio::error::timed_out);
        });
    }
    attempt->lookupKey = host + ":" + std::to_string(port);
    // One lookup of a name at a time: an attempt made while an earlier
    // attempt's lookup still runs (it ran into the time limit) waits for that
    // answer instead of asking the resolver again, so a slow name server
    // gets no pile of threads and queries.
    if (lookupUnderWay_ != attempt->lookupKey)
        start_lookup(host, port, attempt->lookupKey);
}

void TcpClient::start_lookup(const std::string& host, int port, const std::string& key)
{
    lookupUnderWay_ = key;
    look_up(lookups_, host, port, [this, key](const asio::error_code& error, const Endpoints& endpoints) {
        if (lookupUnderWay_ == key)
            lookupUnderWay_.clear();
        const auto attempt = attempt_;
        if (!attempt || attempt->done || attempt->lookupKey != key)
            return;
        attempt->lookupKey.clear();
        if (error) {
            finish_attempt(attempt, error);
            return;
        }
        attempt->endpoints = endpoints;
        connect_next(attempt);
    });
}

void TcpClient::connect_next(const std::shared_ptr<Attempt>& attempt)
{
    if (attempt->next == attempt->endpoints.size()) {
        finish_attempt(attempt, attempt->lastError);
        return;
    }
    const asio::ip::tcp::endpoint endpoint = attempt->endpoints[attempt->next++];
    close_socket();
    socket_.async_connect(endpoint, [this, attempt](const asio::error_code& error) {
        if (attempt->done)
            return;
        if (!error) {
            finish_attempt(attempt, error);
            return;
        }
        attempt->lastError = error;
        connect_next(attempt);
    });
}

void TcpClient::finish_attempt(const std::shared_ptr<Attempt>& attempt, const asio::error_code& error)
{
    if (attempt->done)
        return;
    attempt->done = true;
    attempt_.reset();
    deadline_.cancel();
    if (error) {
        // Aborts a connect of this attempt still pending; its handler, like a
        // late lookup's, sees `done`.
        close_socket();
    } else {
        enable_keepalive(socket_);
        if (attempt->thenRead) {
            std::uint64_t generation = 0;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                connected_ = true;
                readCallback_ = std::move(attempt->thenCallback);
                generation = readGeneration_;
            }
            if (attempt->onConnected)
                attempt->onConnected();
            // Its completion runs on this thread later, never inside this call.
            start_read(generation, *attempt->thenRead);
        }
    }
    attempt->outcome.set_value(error);
}

void TcpClient::cancel_connects()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    asio::post(io_, [this] {
        if (auto attempt = attempt_)
            finish_attempt(attempt, asio::error::operation_aborted);
    });
}

void TcpClient::async_read(const ReadRequest& request, ReadCallback callback)
{
    std::uint64_t generation = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!connected_) {
            asio::post(io_, [callback = std::move(callback)] { callback(ReadResult{}); });
            return;
        }
        readCallback_ = std::move(callback);
        generation = readGeneration_;
    }
    asio::post(io_, [this, generation, request] { start_read(generation, request); });
}

void TcpClient::start_read(std::uint64_t generation, const ReadRequest& request)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != readGeneration_)
            return;
    }
    auto read = std::make_shared<Read>();
    read->generation = generation;
    read->wantBytes = request.wantBytes;
    read->buffer.resize(request.maxBytes);
    read_ = read;
    readDeadline_.expires_after(wait_ms(request.deadline.count()));
    readDeadline_.async_wait([this, read](const asio::error_code& error) {
        if (!error)
            finish_read(read);
    });
    receive_more(read);
}

void TcpClient::receive_more(const std::shared_ptr<Read>& read)
{
    socket_.async_read_some(asio::buffer(read->buffer.data() + read->received, read->buffer.size() - read->received),
        [this, read](const asio::error_code& error, std::size_t received) {
            if (read->done)
                return;
            read->received += received;
            if (error || read->received >= read->wantBytes || read->received == read->buffer.size()) {
                finish_read(read);
                return;
            }
            receive_more(read);
        });
}

void TcpClient::finish_read(const std::shared_ptr<Read>& read)
{
    if (read->done)
        return;
    read->done = true;
    if (read_ == read) {
        read_.reset();
        readDeadline_.cancel();
    }
    const bool success = read->received > 0;
    ReadCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (read->generation != readGeneration_ || !readCallback_)
            return;
        callback = std::move(readCallback_);
        readCallback_ = nullptr;
        if (!success) {
            connected_ = false;
            ++readGeneration_;
        }
    }
    ReadResult result;
    if (success) {
        // A receive still pending when the deadline passed; its handler sees `done`.
        asio::error_code ignored;
        socket_.cancel(ignored);
        result.success = true;
        // Copied, not moved: the cancelled receive owns read->buffer until
        // its handler has run (overlapped I/O writes into it until then).
        result.buffer.assign(read->buffer.begin(), read->buffer.begin() + static_cast<std::ptrdiff_t>(read->received));
    } else {
        close_socket();
    }
    callback(result);
}

void TcpClient::disconnect()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        connected_ = false;
        readCallback_ = nullptr;
        ++readGeneration_;
    }
    // At once when called on the worker (from a read callback), else queued
    // ahead of anything posted later, such as the next connect.
    asio::dispatch(io_, [this] { close_socket(); });
}

void TcpClient::close_socket()
{
    asio::error_code ignored;
    socket_.close(ignored);
}
