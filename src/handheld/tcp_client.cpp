#include "handheld/tcp_client.h"

#include "core/wait_limit.h"

namespace {

using Clock = asio::steady_timer::clock_type;

constexpr Clock::time_point kNoDeadline = Clock::time_point::max();

} // namespace

// The connect under way: its handler and the endpoints left to try. A
// handler of an attempt that is no longer attempt_ has nothing to do.
struct TcpClient::Attempt {
    ConnectHandler handler;
    std::string lookupKey; // "host:port" while it waits for a lookup's answer
    Endpoints endpoints;
    std::size_t next = 0;
    asio::error_code lastError = asio::error::host_not_found;
};

// The read under way: the bytes gathered so far. A receive of a read that
// is no longer read_ has nothing to do, but owns the buffer until it has run
// (overlapped I/O on Windows writes into it until then).
struct TcpClient::Read {
    ReadCallback callback;
    std::size_t wantBytes = 0;
    std::vector<char> buffer;
    std::size_t received = 0;
};

TcpClient::TcpClient(asio::io_context& io)
    : io_(io), socket_(io), deadline_(io, kNoDeadline), dueAt_(kNoDeadline), lookups_(std::make_shared<LookupGate>(io))
{
    check_deadline();
}

TcpClient::~TcpClient()
{
    lookups_->close();
}

void TcpClient::async_connect(const std::string& host, int port, long timeoutMs, ConnectHandler handler)
{
    if (!idle()) {
        asio::post(io_, [handler = std::move(handler)] { handler(asio::error::already_connected); });
        return;
    }
    step_ = Step::connecting;
    attempt_ = std::make_shared<Attempt>();
    attempt_->handler = std::move(handler);
    attempt_->lookupKey = host + ":" + std::to_string(port);
    set_deadline(timeoutMs > 0 ? Clock::now() + wait_ms(timeoutMs) : kNoDeadline);
    // One lookup of a name at a time: an attempt made while an earlier
    // attempt's lookup still runs (it ran into the time limit) waits for that
    // answer instead of asking the resolver again, so a slow name server
    // gets no pile of threads and queries.
    if (lookupUnderWay_ != attempt_->lookupKey)
        start_lookup(host, port, attempt_->lookupKey);
}

void TcpClient::start_lookup(const std::string& host, int port, const std::string& key)
{
    lookupUnderWay_ = key;
    look_up(lookups_, host, port, [this, key](const asio::error_code& error, const Endpoints& endpoints) {
        if (lookupUnderWay_ == key)
            lookupUnderWay_.clear();
        const auto attempt = attempt_;
        if (!attempt || attempt->lookupKey != key)
            return;
        attempt->lookupKey.clear();
        if (error) {
            end_connect(error);
            return;
        }
        attempt->endpoints = endpoints;
        connect_next(attempt);
    });
}

void TcpClient::connect_next(const std::shared_ptr<Attempt>& attempt)
{
    if (attempt->next == attempt->endpoints.size()) {
        end_connect(attempt->lastError);
        return;
    }
    const asio::ip::tcp::endpoint endpoint = attempt->endpoints[attempt->next++];
    close_socket();
    socket_.async_connect(endpoint, [this, attempt](const asio::error_code& error) {
        if (attempt != attempt_)
            return;
        if (!error) {
            end_connect(error);
            return;
        }
        attempt->lastError = error;
        connect_next(attempt);
    });
}

void TcpClient::end_connect(const asio::error_code& error)
{
    const auto attempt = std::move(attempt_);
    if (error) {
        // Aborts a connect of this attempt still pending; its handler, like a
        // late lookup's, finds attempt_ changed.
        close_socket();
        step_ = Step::idle;
    } else {
        step_ = Step::connected;
    }
    attempt->handler(error);
}

void TcpClient::async_read(const ReadRequest& request, ReadCallback callback)
{
    if (step_ != Step::connected) {
        asio::post(io_, [callback = std::move(callback)] { callback(ReadResult{}); });
        return;
    }
    step_ = Step::reading;
    read_ = std::make_shared<Read>();
    read_->callback = std::move(callback);
    read_->wantBytes = request.wantBytes;
    read_->buffer.resize(request.maxBytes);
    set_deadline(Clock::now() + wait_ms(request.deadline.count()));
    receive_more(read_);
}

void TcpClient::receive_more(const std::shared_ptr<Read>& read)
{
    socket_.async_read_some(asio::buffer(read->buffer.data() + read->received, read->buffer.size() - read->received),
        [this, read](const asio::error_code& error, std::size_t received) {
            if (read != read_)
                return;
            read->received += received;
            if (error || read->received >= read->wantBytes || read->received == read->buffer.size()) {
                end_read();
                return;
            }
            receive_more(read);
        });
}

void TcpClient::end_read()
{
    const auto read = std::move(read_);
    ReadResult result;
    result.success = read->received > 0;
    if (result.success) {
        // A receive still pending when the deadline passed; its handler finds read_ changed.
        asio::error_code ignored;
        socket_.cancel(ignored);
        step_ = Step::connected;
        // Copied, not moved: the cancelled receive owns read->buffer until it has run.
        result.buffer.assign(read->buffer.begin(), read->buffer.begin() + static_cast<std::ptrdiff_t>(read->received));
    } else {
        close_socket();
        step_ = Step::idle;
    }
    read->callback(result);
}

void TcpClient::disconnect()
{
    attempt_.reset();
    read_.reset();
    close_socket();
    step_ = Step::idle;
}

void TcpClient::check_deadline()
{
    // Woken each time the timer is moved or expires; only an expired timer
    // ends an operation, one still under way whose own deadline has passed.
    const Clock::time_point now = Clock::now();
    if (deadline_.expiry() <= now) {
        const bool underWay = attempt_ || read_;
        if (underWay && dueAt_ > now) {
            deadline_.expires_at(dueAt_);
        } else {
            deadline_.expires_at(kNoDeadline);
            if (attempt_)
                end_connect(asio::error::timed_out);
            else if (read_)
                end_read();
        }
    }
    deadline_.async_wait([this](const asio::error_code&) { check_deadline(); });
}

void TcpClient::set_deadline(Clock::time_point at)
{
    // A timer set no later than `at` already rings in time: moving it would
    // only wake the actor and re-arm the system's timer once more.
    dueAt_ = at;
    if (at < deadline_.expiry())
        deadline_.expires_at(at);
}

void TcpClient::close_socket()
{
    asio::error_code ignored;
    socket_.close(ignored);
}
