#pragma once

// Linux: watches the folders the Discord client's socket may appear in
// (inotify), so that a library started before Discord connects as soon as
// the socket is made instead of at its next reconnect attempt. Only names
// of the places socket_discovery.h lists count: the runtime folder sees
// many other files come and go.
//
// Thread contract: the library thread's own, like the transport.

#include <map>
#include <set>
#include <string>
#include <vector>

namespace discord_ipc {

class EndpointWatch {
public:
    EndpointWatch() = default;
    ~EndpointWatch();
    EndpointWatch(const EndpointWatch&) = delete;
    EndpointWatch& operator=(const EndpointWatch&) = delete;

    // Watches every folder of `dirs` that exists now, for the creation of
    // one of `dirs` or `sockets`, and forgets what happened before. Called
    // before each look at the sockets, so nothing made after that look is
    // missed. False when inotify cannot be used.
    bool arm(const std::vector<std::string>& dirs, const std::vector<std::string>& sockets);
    // Stops watching (while connected nothing needs to be seen).
    void disarm();
    // The descriptor to wait on for readability; -1 when not armed.
    int descriptor() const { return fd_; }
    // Reads what has happened without waiting: true when one of the names
    // given to arm() was made, or when events were lost.
    bool endpoint_may_have_appeared();

private:
    int fd_ = -1;
    std::map<int, std::string> watched_; // watch descriptor -> folder
    std::set<std::string> names_;        // the folders and sockets that count
};

} // namespace discord_ipc
