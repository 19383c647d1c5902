#pragma once

#include <string>

#include <discord_rpc.h>

// The presence publisher thread's body. Connects to the local Discord client
// under `appID` through the Discord library and, once per pass of `pauseMs`
// milliseconds while `work` is true, publishes the running game while the
// handheld link is up and clears the presence while it is down. On the way
// out it clears the presence, runs the callbacks once more and shuts the
// library down, in that order. It owns the library from initialise to
// shutdown, its handler table and its presence record.
void runDiscord(const std::string& appID, long pauseMs);

// The library's ready callback: stores the reported user in `user` for the
// status screen. Runs on the publisher thread, inside Discord_RunCallbacks.
void handleDiscordReady(const DiscordUser* connectedUser);
