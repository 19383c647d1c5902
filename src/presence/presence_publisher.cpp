#include "presence/presence_publisher.h"

#include <ctime>
#include <mutex>

#include "core/shared_state.h"
#include "core/stop.h"
#include "presence/presence_tracker.h"

namespace {

std::string text_or_empty(const char* text)
{
    return text ? text : "";
}

} // namespace

void handleDiscordReady(const DiscordUser* connectedUser)
{
    if (!connectedUser)
        return;
    std::lock_guard<std::mutex> lock(userLock);
    user.username = text_or_empty(connectedUser->username);
    user.userId = text_or_empty(connectedUser->userId);
    user.discriminator = text_or_empty(connectedUser->discriminator);
}

void runDiscord(const std::string& appID, long pauseMs)
{
    DiscordEventHandlers handlers{};
    handlers.ready = handleDiscordReady;
    DiscordRichPresence presence{};
    PresenceTracker tracker;

    Discord_Initialize(appID.c_str(), &handlers, 1, nullptr);
    Discord_RunCallbacks();

    while (work.load()) {
        if (vitaOk.load()) {
            tracker.publish(copy_game_text(), static_cast<std::int64_t>(std::time(nullptr)));
            presence.state = tracker.state().c_str();
            presence.startTimestamp = tracker.startTimestamp();
            presence.largeImageKey = tracker.imageKey().c_str();
            presence.instance = 0;
            Discord_UpdatePresence(&presence);
        } else {
            Discord_ClearPresence();
        }
        Discord_RunCallbacks();
        pause_ms(pauseMs);
    }

    // The clear is handed over before the library goes, so Discord drops
    // the presence with the program.
    Discord_ClearPresence();
    Discord_RunCallbacks();
    Discord_Shutdown();
}
