#include "presence/presence_publisher.h"

#include <mutex>
#include <optional>

#include "core/change_signal.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "presence/presence_tracker.h"

namespace {

std::string text_or_empty(const char* text)
{
    return text ? text : "";
}

// The notice for something Discord itself answered; the code alone when
// Discord gave no message.
std::string discord_says(int errorCode, const char* message)
{
    const std::string text = text_or_empty(message);
    const std::string code = std::to_string(errorCode);
    return "Discord says: " + (text.empty() ? code : text + " (" + code + ")");
}

int8_t discord_activity_type(ActivityType type)
{
    switch (type) {
    case ActivityType::Listening:
        return DISCORD_ACTIVITY_TYPE_LISTENING;
    case ActivityType::Watching:
        return DISCORD_ACTIVITY_TYPE_WATCHING;
    case ActivityType::Competing:
        return DISCORD_ACTIVITY_TYPE_COMPETING;
    case ActivityType::Playing:
        break;
    }
    return DISCORD_ACTIVITY_TYPE_PLAYING;
}

// The library's event wake-up: a queued event ends the publisher's wait, so
// its next pass delivers the event at once.
void wake_for_discord_event(void*)
{
    note_change(Change::discord);
}

// This pass's presence to the library: the game, or a clear when sharing
// is paused, the link has brought no record or the game is hidden.
void hand_over_presence(PresenceTracker& tracker, DiscordRichPresence& presence, const PresenceOptions& options)
{
    // A link that has not delivered a record yet has nothing to show; a
    // paused sharing shows nothing at all.
    const LinkState link = copy_link();
    if (sharingPaused.load() || !link.vitaOk || !link.hasRecord) {
        Discord_ClearPresence();
        return;
    }
    tracker.build(game_text(link));
    presence.name = tracker.name().c_str();
    presence.state = tracker.state().c_str();
    presence.startTimestamp = tracker.startTimestamp();
    presence.largeImageKey = tracker.imageKey().c_str();
    presence.largeImageText = tracker.imageText().c_str();
    presence.instance = 0;
    presence.type = discord_activity_type(tracker.type());
    presence.stateUrl = tracker.link().c_str();
    presence.largeImageUrl = tracker.link().c_str();
    for (std::size_t i = 0; i < tracker.buttons().size(); ++i)
        presence.buttons[i] = {tracker.buttons()[i].label.c_str(), tracker.buttons()[i].url.c_str()};
    // A hidden home screen or game is cleared as an unreachable handheld is.
    if ((tracker.homeScreen() && options.homeScreen == HomeScreen::Hide) || tracker.hidden())
        Discord_ClearPresence();
    else
        Discord_UpdatePresence(&presence);
}

} // namespace

void handleDiscordReady(const DiscordUser* connectedUser)
{
    set_discord_notice("");
    if (!connectedUser)
        return;
    {
        std::lock_guard<std::mutex> lock(userLock);
        user.username = text_or_empty(connectedUser->username);
        user.userId = text_or_empty(connectedUser->userId);
        user.discriminator = text_or_empty(connectedUser->discriminator);
    }
    note_change(Change::discord);
}

void handleDiscordDisconnected(int errorCode, const char* message)
{
    // Whoever was signed in is no longer connected, however the link ended;
    // a failed attempt with nobody signed in changes nothing to tell.
    bool signedIn = false;
    {
        std::lock_guard<std::mutex> lock(userLock);
        signedIn = !user.username.empty();
        user = UserData{};
    }
    if (signedIn)
        note_change(Change::discord);
    if (errorCode >= 0)
        set_discord_notice(discord_says(errorCode, message));
    else if (errorCode == DISCORD_ERROR_NO_CLIENT)
        set_discord_notice(kNoDiscordClientNotice);
}

void handleDiscordErrored(int errorCode, const char* message)
{
    // Negative codes are the library's own trouble, not Discord's answer.
    if (errorCode >= 0)
        set_discord_notice(discord_says(errorCode, message));
    else if (errorCode == DISCORD_ERROR_NO_DEFAULT_HANDLER) {
        // Once in the output, and under the status lines from now on.
        post_message("Warning: " + text_or_empty(message));
        add_late_warning("Warning: " + text_or_empty(message));
    }
}

void handleDiscordPresenceAccepted()
{
    set_discord_notice("");
}

PresencePublisher::PresencePublisher(const std::string& appID, const PresenceOptions& options)
    : options_(options),
      tracker_(options.imageURL, options.activityName == ActivityName::Game, options.linkURL, options.games,
               options.buttons, options.art)
{
    DiscordEventHandlers handlers{};
    handlers.ready = handleDiscordReady;
    handlers.disconnected = handleDiscordDisconnected;
    handlers.errored = handleDiscordErrored;
    handlers.presenceAccepted = handleDiscordPresenceAccepted;
    presence_.statusDisplay = options_.statusDisplay;
    presence_.smallImageKey = options_.smallImage.c_str();
    presence_.smallImageText = options_.smallText.c_str();

    Discord_SetEventWake(wake_for_discord_event, nullptr);
    Discord_Initialize(appID.c_str(), &handlers, 1, nullptr);
    Discord_RunCallbacks();
}

PresencePublisher::~PresencePublisher()
{
    // The clear is handed over before the library goes, so Discord drops
    // the presence with the program.
    Discord_ClearPresence();
    Discord_RunCallbacks();
    Discord_Shutdown();
    Discord_SetEventWake(nullptr, nullptr);
}

void PresencePublisher::follow(std::uint64_t changeCount)
{
    // What is handed over follows from the records alone, and the library
    // keeps the last one (and drops a repeat): a pass without a change has
    // nothing new to hand over.
    if (handedAt_ != changeCount) {
        hand_over_presence(tracker_, presence_, options_);
        handedAt_ = changeCount;
    }
    Discord_RunCallbacks();
}
