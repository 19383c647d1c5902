#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <discord_rpc.h>

#include "presence/presence_options.h"
#include "presence/presence_tracker.h"

// The presence publisher. Connects to the local Discord client under
// `appID` through the Discord library and publishes the running game while
// the handheld link is up and has delivered a record (the link record's
// `hasRecord`), and clears the presence otherwise. Its owner runs follow()
// at the start and then whenever a shared record changes or the library
// queues an event (its wake notes a change, change_signal.h), so a record,
// a lost link or Discord's answer is handled at once and a quiet link wakes
// nothing; the library sends, reconnects and paces on its own thread. The
// presence is built and handed over only when the records have changed
// since: the library keeps the last one and sends it whenever it
// (re)connects. `options` decide the status display type, the pictures and
// the badge, the links, the activity's name and type, each game's own
// settings, and whether the home screen or a game is shown or cleared.
//
// Owned by one thread from the constructor (initialise) to the destructor,
// which clears the presence, runs the callbacks once more and shuts the
// library down, in that order; the shutdown waits a bounded time for
// Discord to confirm the clear. It owns the library, its handler table and
// its presence record.
class PresencePublisher {
public:
    PresencePublisher(const std::string& appID, const PresenceOptions& options);
    ~PresencePublisher();
    PresencePublisher(const PresencePublisher&) = delete;
    PresencePublisher& operator=(const PresencePublisher&) = delete;

    // Hands the presence over when `changeCount` (change_count(), taken
    // before the records are read) differs from the last one's, and
    // delivers the library's events.
    void follow(std::uint64_t changeCount);

private:
    const PresenceOptions options_;
    PresenceTracker tracker_;
    DiscordRichPresence presence_{};
    std::optional<std::uint64_t> handedAt_; // the change count the last presence was built at
};

// The library's handlers. All run on the publisher thread, inside
// Discord_RunCallbacks, and write only the shared records (and one message).

// Stores the reported user in `user` for the status screen and clears
// `discordNotice`: the client has accepted the application id.
void handleDiscordReady(const DiscordUser* connectedUser);

// A closed connection. A close sent by Discord (code 0 or more) is shown as
// "Discord says: <message> (<code>)", or "Discord says: <code>" without a
// message; no client at all as "Discord: no desktop client found". The
// library's other codes (connection lost, a
// protocol error, no READY in time) leave the notice as it is: the library
// reconnects on its own, and the next answer from Discord sets or clears it.
void handleDiscordDisconnected(int errorCode, const char* message);

// An ERROR reply to a presence: shown as for a close by Discord. A launch
// handler that could not be made the default (xdg-mime missing) is posted
// once as a warning line.
void handleDiscordErrored(int errorCode, const char* message);

// The last presence or clear was accepted: clears `discordNotice`.
void handleDiscordPresenceAccepted();
