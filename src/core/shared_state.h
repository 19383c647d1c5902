#pragma once

// The process-wide records through which the threads cooperate. They live
// from before main until after it returns; every subsystem reaches them by name.
// Every writer notes what it changed (note_change, change_signal.h) after its write.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/wire_format.h"

// The Discord user that the local Discord client reported. Empty until the
// first report; never cleared, so the last user stays on the screen.
struct UserData {
    std::string username;
    std::string userId;
    std::string discriminator;
};

// Run flag: true from start; cleared once, by the interrupt handling, and
// never set back. Every loop tests it at the top of each pass.
extern std::atomic<bool> work;

// The handheld link as the handheld poller last found it: one record with
// one writer, the poller thread (its passes and its read's completion),
// which replaces it under linkLock and notes a change when the link, its
// record or the game differ. Readers take it as a whole, with copy_link().
struct LinkState {
    // True while the link is up.
    bool vitaOk = false;
    // True once a record has arrived since the link last went down; the
    // publisher publishes nothing, and the screen shows no game, for a link
    // without one.
    bool hasRecord = false;
    // The latest game status record, all zero at start; replaced as a whole
    // by each record and kept while the link is down.
    GameData game{};
    // When the stored title was first stored (seconds since the Unix epoch;
    // kept while later records carry the same title, across lost links),
    // and whether the stored record is the home screen.
    std::int64_t startTime = 0;
    bool homeScreen = false;
    // Failed passes in a row: a pass whose connect failed or whose read
    // brought no record (with discovery on, none with the handheld's tag)
    // adds one, a stored record sets it back to 0. A pass that finds the
    // previous pass's read still waiting adds nothing.
    unsigned misses = 0;
    // Connections that ended without a record; the status screen shows
    // "Client disconnected" when it has moved since its last pass.
    unsigned linkLosses = 0;
};

extern std::mutex linkLock;
// Guarded by linkLock:
extern LinkState vitaLink;

// A copy of `vitaLink`, taken under linkLock.
LinkState copy_link();

// Pause flag: true while the user has paused sharing, so nothing is
// published to Discord; the handheld is still polled and shown. Written
// through sharing_pause.h (the tray's menu, the state file's watcher, the
// start); read by the publisher and the status snapshot.
extern std::atomic<bool> sharingPaused;

// Written by the presence publisher's ready handler, read by the status
// screen. Protected by userLock.
extern std::mutex userLock;
extern UserData user;

// What Discord last refused or told about the connection, as the line the
// status screen shows; empty while there is nothing to say. Written by the
// presence publisher's disconnected and errored handlers and cleared by its
// ready and presence-accepted handlers, all on the publisher thread inside
// Discord_RunCallbacks; read by the status screen. The text may hold bytes
// from Discord, so it is shown through terminal_safe. Protected by noticeLock.
extern std::mutex noticeLock;
extern std::string discordNotice;

// The notice while no Discord client answers at all, as at login before
// Discord has started.
constexpr const char* kNoDiscordClientNotice = "Discord: no desktop client found";

// What discovery (vitaIP=auto) knows: the handheld's address in use and
// what the status screen says about the search. Written by the discovery
// thread; read by the status screen and, through discovery's host source,
// by the handheld poller. Protected by discoveryLock.
struct DiscoveryStatus {
    bool on = false;                     // vitaIP=auto; set once, before the workers start
    std::string host;                    // address in use; empty while no handheld is known
    std::vector<std::string> searching;  // the networks swept, as "192.168.1.0/24"
    std::vector<std::string> handhelds;  // every address that answered the last sweep, when more than one
    std::vector<std::string> notes;      // one line each, such as a network cut to its /24
};
extern std::mutex discoveryLock;
extern DiscoveryStatus discovery;

// A copy of `discovery`, taken under discoveryLock.
DiscoveryStatus copy_discovery();

// What the presence and the screen show of the stored record: its title and
// title id as text, whether it is the home screen, and when its title was
// first stored.
struct GameText {
    std::string title;
    std::string titleId;
    bool homeScreen = false;
    std::int64_t startTime = 0; // 0 before the first record
};
GameText game_text(const LinkState& link);

// A copy of `user`, taken under userLock.
UserData copy_user();

// Warnings the program learns after its start (a launch handler that
// cannot be made the default), shown under the status lines with the
// start-up warnings for as long as the program runs. Written by any
// thread; read by the front ends. Protected by lateWarningsLock.
extern std::mutex lateWarningsLock;
extern std::vector<std::string> lateWarnings;

// Adds `text` to `lateWarnings` unless it is there already, with a change.
void add_late_warning(const std::string& text);

// Replaces `discordNotice` under noticeLock; an empty text clears it.
void set_discord_notice(const std::string& text);
// A copy of `discordNotice`, taken under noticeLock.
std::string copy_discord_notice();
