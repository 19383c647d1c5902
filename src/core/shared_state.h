#pragma once

// The process-wide records through which the threads cooperate. They live
// from before main until after it returns; every Part reaches them by name.

#include <atomic>
#include <mutex>
#include <string>

#include "handheld/wire_format.h"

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

// Link flag: true while the handheld link is up. Written by the handheld
// poller and its read callback; read by the publisher and the status screen.
extern std::atomic<bool> vitaOk;

// Latest game status record, all zero at start; replaced as a whole by the
// handheld poller's read callback. Protected by gameLock.
extern std::mutex gameLock;
extern GameData game;

// Written by the presence publisher's ready handler, read by the status
// screen. Protected by userLock.
extern std::mutex userLock;
extern UserData user;

// The two texts of `game`, copied under gameLock.
struct GameText {
    std::string title;
    std::string titleId;
};
GameText copy_game_text();

// A copy of `user`, taken under userLock.
UserData copy_user();
