/*
 * Listens on one TCP address and sends each client that connects a fixed-layout game record, which
 * the options can cut short, extend, delay, split into pieces or leave out. The server accepts in
 * a loop and hands each socket to a session, which builds its payload at once and then runs
 * through timer, write and read callbacks on the shared io_context. Those callbacks own the
 * session, so it lives until the last one is gone. A session that ends closes its socket and
 * writes one log line.
 */
#include "sim_server.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>

#include "core/terminal_text.h"
#include "platform/console.h"

namespace {

// How long a connection waits for the client to close after sending.
constexpr auto kCloseWait = std::chrono::seconds(5);

std::string clock_text()
{
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The remainder keeps only the part below a second, 0 to 999, which the three-digit field
    // below holds.
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    // The stand-in runs on one thread, so localtime's shared result is safe.
    const std::tm* local = std::localtime(&seconds);
    if (!local)
        return "--:--:--.---";
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", local->tm_hour, local->tm_min, local->tm_sec,
                  static_cast<int>(ms));
    return text;
}

std::string quoted(const std::string& text)
{
    return "\"" + terminal_safe(text) + "\"";
}

// What a connection was sent, for its log line.
std::string describe(const SimOptions& options, const std::string& title, std::size_t bytes)
{
    if (options.closeOnly)
        return "sent nothing";
    char tag[16];
    std::snprintf(tag, sizeof tag, "0x%08X", static_cast<unsigned>(options.tag));
    return "sent " + std::to_string(bytes) + " bytes (tag " + tag + ", title-id " + quoted(options.titleId)
        + ", title " + quoted(title) + ")";
}

// Uses the steady clock, so a change to the system time cannot distort a measured wait.
long ms_since(std::chrono::steady_clock::time_point start)
{
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count());
}

// One accepted connection: wait, send, then wait a bounded time for the
// client's close and write the connection's line.
class Session : public std::enable_shared_from_this<Session> {
public:
    // Title and payload are fixed here, per connection, so an edited title file shows from the
    // next connection on. The title is read once and passed on, so the bytes sent and the log line
    // agree.
    Session(asio::ip::tcp::socket socket, const SimOptions& options)
        : socket_(std::move(socket)), timer_(socket_.get_executor()), options_(options)
    {
        // A client may already be gone, in which case the address lookup fails; the error code
        // form keeps that from throwing out of the accept handler.
        asio::error_code error;
        const auto peer = socket_.remote_endpoint(error);
        peer_ = error ? std::string("unknown peer") : peer.address().to_string() + ":" + std::to_string(peer.port());
        title_ = sim_title(options_);
        payload_ = sim_payload(options_, title_);
    }

    // Separate from the constructor because shared_from_this() works only once a shared_ptr owns
    // the object.
    void start()
    {
        timer_.expires_after(std::chrono::milliseconds(options_.delayMs));
        timer_.async_wait([self = shared_from_this()](const asio::error_code&) { self->send(); });
    }

private:
    void send()
    {
        if (options_.closeOnly) {
            finish("closed at once");
            return;
        }
        if (options_.pieceBytes > 0) {
            // Each piece in a segment of its own.
            asio::error_code ignored;
            socket_.set_option(asio::ip::tcp::no_delay(true), ignored);
        }
        send_from(0);
    }

    // Sends one piece, then schedules itself for the next. With 100 bytes and pieces of 40, the
    // offsets are 0, 40 and 80, and the last piece is 20 bytes. A piece size of 0 sends everything
    // in one write. The buffer only points into payload_, which must stay unchanged while a write
    // is pending.
    void send_from(std::size_t offset)
    {
        const std::size_t left = payload_.size() - offset;
        const std::size_t size = options_.pieceBytes > 0 ? std::min(options_.pieceBytes, left) : left;
        asio::async_write(socket_, asio::buffer(payload_.data() + offset, size),
            [self = shared_from_this(), next = offset + size](const asio::error_code& error, std::size_t) {
                // The read loop may have finished the session while this write was pending; going
                // on would use a closed socket.
                if (self->finished_)
                    return;
                if (error) {
                    self->finish("send failed: " + error.message());
                    return;
                }
                if (next == self->payload_.size()) {
                    self->sent();
                    return;
                }
                // True only after the first piece, so one read loop starts and a client that
                // closes between pieces is noticed. A payload that fits in one piece has returned
                // above, and sent() starts the loop instead.
                if (next == self->options_.pieceBytes)
                    self->wait_for_close();
                self->timer_.expires_after(std::chrono::milliseconds(self->options_.pieceGapMs));
                self->timer_.async_wait([self, next](const asio::error_code& timerError) {
                    if (!timerError && !self->finished_)
                        self->send_from(next);
                });
            });
    }

    void sent()
    {
        // Tests whether a short length was given, not its value: a length of 0 also closes right
        // after sending.
        if (options_.shortBytes) {
            finish("closed after sending");
            return;
        }
        sentAt_ = std::chrono::steady_clock::now();
        // Must be set before the read loop can report a close, since it selects which ending is
        // logged.
        allSent_ = true;
        timer_.expires_after(kCloseWait);
        timer_.async_wait([self = shared_from_this()](const asio::error_code& timerError) {
            if (!timerError)
                self->finish("client still connected after " + std::to_string(ms_since(self->sentAt_)) + " ms; closed");
        });
        // Sent in pieces, the wait began with the first.
        if (options_.pieceBytes == 0 || options_.pieceBytes >= payload_.size())
            wait_for_close();
    }

    // Reads and discards until the client closes; the timer bounds the wait.
    void wait_for_close()
    {
        socket_.async_read_some(asio::buffer(discard_),
            [self = shared_from_this()](const asio::error_code& error, std::size_t) {
                // Closing the socket in finish() completes a pending read with an error, which
                // must not count as the client's close.
                if (self->finished_)
                    return;
                if (!error) {
                    self->wait_for_close();
                    return;
                }
                self->finish(self->allSent_ ? "client closed after " + std::to_string(ms_since(self->sentAt_)) + " ms"
                                            : std::string("client closed before all was sent"));
            });
    }

    // Several callbacks can reach this for one session; the first wins and sets the logged ending.
    // The flag is set before the timer and socket are stopped, so handlers that run later see it
    // and leave.
    void finish(const std::string& ending)
    {
        if (finished_)
            return;
        finished_ = true;
        timer_.cancel();
        asio::error_code ignored;
        socket_.close(ignored);
        write_standard_stream(StandardStream::output, clock_text() + " " + terminal_safe(peer_) + " "
                                  + describe(options_, title_, payload_.size()) + "; " + ending + "\n");
    }

    asio::ip::tcp::socket socket_;
    // Shared by the start delay, the gaps between pieces and the close wait, which never overlap.
    // Setting a new expiry cancels a wait still pending. It is declared after socket_ because it
    // takes its executor from that member.
    asio::steady_timer timer_;
    // Refers to the server's own copy, so the server must outlive any running of session
    // callbacks.
    const SimOptions& options_;
    std::string peer_;
    std::string title_;
    std::vector<char> payload_;
    char discard_[256];
    std::chrono::steady_clock::time_point sentAt_;
    bool allSent_ = false;
    bool finished_ = false;
};

} // namespace

std::string sim_title(const SimOptions& options)
{
    if (options.titleFile.empty())
        return options.title;
    std::ifstream file(options.titleFile, std::ios::binary);
    std::string line;
    // An empty file fails here and falls back to the option, while an empty first line is read and
    // gives an empty title.
    if (!file || !std::getline(file, line)) {
        std::fprintf(stderr, "orvantel-handheld-sim: cannot read a line from %s; sending --title\n",
                     terminal_safe(options.titleFile).c_str());
        return options.title;
    }
    // Binary mode keeps the carriage return of a CRLF file, so it is removed here.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

std::vector<char> sim_payload(const SimOptions& options, const std::string& title)
{
    if (options.closeOnly)
        return {};
    // Zeroed first, so texts shorter than their field are padded with NULs.
    GameData record{};
    // Lowest byte first whatever the host's byte order: a tag of 0x11223344 goes out as 44 33 22
    // 11.
    for (int i = 0; i < 4; ++i)
        record.magic[i] = static_cast<unsigned char>(options.tag >> (8 * i));
    // Texts that fill their field are sent without a NUL, as the layout allows.
    std::memcpy(record.titleId, options.titleId.data(), std::min(options.titleId.size(), sizeof record.titleId));
    std::memcpy(record.title, title.data(), std::min(title.size(), sizeof record.title));

    std::vector<char> payload(reinterpret_cast<const char*>(&record), reinterpret_cast<const char*>(&record) + sizeof record);
    // Cutting comes before adding: a short length of 10 with 3 extra bytes gives 13 bytes, the
    // last three being X.
    if (options.shortBytes)
        payload.resize(*options.shortBytes);
    payload.insert(payload.end(), options.extraBytes, 'X');
    return payload;
}

SimServer::SimServer(asio::io_context& io, const SimOptions& options)
    : options_(options), acceptor_(io), acceptRetry_(io)
{
    const asio::ip::tcp::endpoint endpoint(asio::ip::make_address(options_.listen), static_cast<unsigned short>(options_.port));
    acceptor_.open(endpoint.protocol());
    // Lets a restart bind at once past old connections in TIME_WAIT; a live
    // listener on the address still makes bind fail.
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    accept_next();
}

// Keeps one accept or one retry wait pending at a time, each handler starting the next.
void SimServer::accept_next()
{
    acceptor_.async_accept([this](const asio::error_code& error, asio::ip::tcp::socket socket) {
        if (!error) {
            std::make_shared<Session>(std::move(socket), options_)->start();
            accept_next();
            return;
        }
        // The acceptor was closed or destroyed. Returning before any member is touched matters, as
        // the server itself may be gone.
        if (error == asio::error::operation_aborted)
            return;
        // Only the first failure is printed, so a lasting one does not repeat the message ten
        // times a second.
        if (!acceptErrorReported_) {
            std::fprintf(stderr, "orvantel-handheld-sim: cannot accept a connection: %s\n", error.message().c_str());
            acceptErrorReported_ = true;
        }
        acceptRetry_.expires_after(std::chrono::milliseconds(100));
        acceptRetry_.async_wait([this](const asio::error_code& waited) {
            if (!waited)
                accept_next();
        });
    });
}
