#include "handheld/tcp_client.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <future>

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
};

TcpClient::TcpClient()
    : keepRunning_(asio::make_work_guard(io_)), socket_(io_), deadline_(io_),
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
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancelled_)
            throw ConnectError("connect cancelled", false);
        if (connected_)
            throw ConnectError("still connected", false);
    }
    auto attempt = std::make_shared<Attempt>();
    auto outcome = attempt->outcome.get_future();
    asio::post(io_, [this, attempt, host, port, timeoutMs] { start_attempt(attempt, host, port, timeoutMs); });
    // Finished on the worker by success, failure, the deadline or cancel_connects().
    const asio::error_code error = outcome.get();
    if (error == asio::error::timed_out)
        throw ConnectError("connect timed out", true);
    if (error)
        throw ConnectError(error.message(), false);
    std::lock_guard<std::mutex> lock(mutex_);
    connected_ = true;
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
        // steady_clock's nanosecond arithmetic overflows for the largest longs.
        deadline_.expires_after(std::chrono::milliseconds(std::min<long>(timeoutMs, INT_MAX)));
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

void TcpClient::async_read(std::size_t size, ReadCallback callback)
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
    asio::post(io_, [this, generation, size] { start_read(generation, size); });
}

void TcpClient::start_read(std::uint64_t generation, std::size_t size)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (generation != readGeneration_)
            return;
    }
    auto buffer = std::make_shared<std::vector<char>>(size);
    socket_.async_read_some(asio::buffer(*buffer),
        [this, generation, buffer](const asio::error_code& error, std::size_t received) {
            ReadCallback callback;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (generation != readGeneration_ || !readCallback_)
                    return;
                callback = std::move(readCallback_);
                readCallback_ = nullptr;
                if (error) {
                    connected_ = false;
                    ++readGeneration_;
                }
            }
            ReadResult result;
            if (error) {
                close_socket();
            } else {
                result.success = true;
                buffer->resize(received);
                result.buffer = std::move(*buffer);
            }
            callback(result);
        });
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
