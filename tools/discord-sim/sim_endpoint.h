#pragma once

// Where the stand-in Discord listens, and its connections: a Unix socket
// (sim_endpoint_posix.cpp) or, on Windows, a named pipe
// (sim_endpoint_win.cpp), as the Discord client offers them.
//
// Used by one thread. It owns every connection, each named by an id from 1
// up that is never reused.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class SimEndpoint {
public:
    SimEndpoint();
    // Closes every connection and removes the socket file it created.
    ~SimEndpoint();
    SimEndpoint(const SimEndpoint&) = delete;
    SimEndpoint& operator=(const SimEndpoint&) = delete;

    // Takes the platform's stop requests (SIGINT and SIGTERM; on Windows
    // Ctrl+C, Ctrl+Break and closing the console) from here on, for wait()
    // to report. False when it cannot.
    bool watch_stop_requests();

    // Listens on `name`, a socket path or a pipe name. Refuses a name that
    // another running server holds, or that is taken by something other
    // than a socket, and replaces a socket file that its server left
    // behind. On failure prints why to standard error and returns false.
    bool listen(const std::string& name);

    struct Ready {
        bool stop = false;            // a stop was requested
        std::vector<int> connected;   // new connections
        std::vector<int> readable;    // connections with bytes or their end to read
    };

    // Waits until something is ready or `limit` passes (none: no limit).
    Ready wait(std::optional<std::chrono::milliseconds> limit);

    static constexpr long kNothingYet = -2;

    // Up to `size` bytes that connection `id` has sent: the count, 0 once it
    // has closed, kNothingYet when nothing is there after all, -1 on error.
    long read(int id, char* buffer, std::size_t size);

    // Sends all of `bytes` within `limit`; false when the connection fails
    // or its peer does not take them in time.
    bool write(int id, std::string_view bytes, std::chrono::milliseconds limit);

    // Connection `id` is never read again, so what its peer writes backs up
    // as towards a Discord that has stopped reading; wait() no longer
    // reports it. peer_gone() tells when its peer has closed.
    void stop_reading(int id);
    bool peer_gone(int id);

    void close(int id);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Where the stand-in listens without --socket: where a client looks first.
std::string default_endpoint_name();
