#pragma once

// The byte pipe to the Discord client: a Unix socket on POSIX
// (transport_posix.cpp), a named pipe on Windows (transport_win.cpp).
//
// Thread contract: one thread (the library thread) calls everything except
// wake() and stop(), which any thread may call to end that thread's wait()
// or write_all() at once.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace discord_ipc {

// Every Discord endpoint, in the order Transport::open() tries them: the
// socket paths of socket_discovery.h on POSIX, the pipes
// \\?\pipe\discord-ipc-0..9 on Windows.
std::vector<std::string> endpoint_names();

// Whether the endpoint `name` accepts a connection now, without waiting on
// a busy one. The connection is closed again at once; nothing is sent.
bool endpoint_accepts(const std::string& name);

class Transport {
public:
    enum class WaitResult { Readable, Woken, TimedOut, EndpointMayBeThere };

    // Without a wake-up channel (see wake_failure), no wait lasts longer
    // than this, so that whatever wake() stands for is still seen soon.
    static constexpr std::chrono::milliseconds kUnwokenWaitLimit{20};
    // After stop(), no write waits longer than this for a peer to take its
    // bytes: time enough for one that reads, none wasted on one that does not.
    static constexpr std::chrono::milliseconds kStoppedWriteLimit{20};

    Transport();
    ~Transport();
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;

    // How often wait_for_endpoint looks again on Windows while no pipe exists.
    static constexpr std::chrono::milliseconds kMissingPipeRecheck{1000};

    // Connects to the first Discord endpoint that accepts. Never blocks on a
    // busy endpoint. False when none accepts.
    bool open();
    void close();

    // Writes all of `bytes` (never raising SIGPIPE) within `limit`; false on
    // error or when the peer does not take them in time. While it waits for
    // the peer it also waits for wake() and stop(): a wake() is kept for the
    // next wait(), a stop() cuts what is left of `limit` to
    // kStoppedWriteLimit, as does a stop() that came before the write.
    bool write_all(std::string_view bytes, std::chrono::milliseconds limit);

    static constexpr long kNothingYet = -2;

    // What has arrived, at most `size` bytes: the count, 0 when the peer has
    // closed, kNothingYet when nothing is there after all, -1 on error.
    long read_some(char* buffer, std::size_t size);

    // Waits until the connection is readable (when open), wake() is called,
    // or `limit` passes. A wake() before the wait ends the next wait.
    WaitResult wait(std::chrono::milliseconds limit);

    // After an open() that found no endpoint: waits like wait(), and also
    // ends (EndpointMayBeThere) once one may have come since that open().
    // POSIX watches the folders of socket_discovery.h (inotify on Linux):
    // a socket or a folder for one made there ends the wait, other files do
    // not; where watching is not possible only wake() and `limit` end it.
    // Windows cannot watch for pipes but finds a missing one cheaply: while
    // every pipe was missing, the wait ends after kMissingPipeRecheck.
    WaitResult wait_for_endpoint(std::chrono::milliseconds limit);

    void wake();

    // For a shutdown: wakes like wake(), and from now on every write gives a
    // peer that does not read at most kStoppedWriteLimit.
    void stop();

    // Empty when wake() works. Otherwise why the wake-up channel could not
    // be made (out of descriptors, say): wake() then does nothing and every
    // wait() returns within kUnwokenWaitLimit instead.
    const std::string& wake_failure() const;

private:
    // The platform's part: transport_posix.cpp or transport_win.cpp.
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::atomic<bool> stopped_{false}; // set by stop(), from any thread
    std::string wakeFailure_;          // set once, by the constructor
};

} // namespace discord_ipc
