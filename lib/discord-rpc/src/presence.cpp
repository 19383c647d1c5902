#include "presence.h"

#include <tuple>

namespace discord_ipc {

namespace {

std::string copy(const char* text)
{
    return text ? std::string(text) : std::string();
}

int known_status_display(int8_t value)
{
    switch (value) {
    case DISCORD_STATUS_DISPLAY_NAME:
    case DISCORD_STATUS_DISPLAY_STATE:
    case DISCORD_STATUS_DISPLAY_DETAILS:
        return value;
    default:
        return DISCORD_STATUS_DISPLAY_UNSET;
    }
}

int known_activity_type(int8_t value)
{
    switch (value) {
    case DISCORD_ACTIVITY_TYPE_LISTENING:
    case DISCORD_ACTIVITY_TYPE_WATCHING:
    case DISCORD_ACTIVITY_TYPE_COMPETING:
        return value;
    default:
        return DISCORD_ACTIVITY_TYPE_PLAYING;
    }
}

} // namespace

Presence copy_presence(const DiscordRichPresence& presence)
{
    Presence copied;
    copied.name = copy(presence.name);
    copied.state = copy(presence.state);
    copied.details = copy(presence.details);
    copied.startTimestamp = presence.startTimestamp;
    copied.endTimestamp = presence.endTimestamp;
    copied.largeImageKey = copy(presence.largeImageKey);
    copied.largeImageText = copy(presence.largeImageText);
    copied.smallImageKey = copy(presence.smallImageKey);
    copied.smallImageText = copy(presence.smallImageText);
    copied.partyId = copy(presence.partyId);
    copied.partySize = presence.partySize;
    copied.partyMax = presence.partyMax;
    copied.matchSecret = copy(presence.matchSecret);
    copied.joinSecret = copy(presence.joinSecret);
    copied.spectateSecret = copy(presence.spectateSecret);
    copied.instance = presence.instance != 0;
    copied.statusDisplay = known_status_display(presence.statusDisplay);
    copied.type = known_activity_type(presence.type);
    copied.detailsUrl = copy(presence.detailsUrl);
    copied.stateUrl = copy(presence.stateUrl);
    copied.largeImageUrl = copy(presence.largeImageUrl);
    copied.smallImageUrl = copy(presence.smallImageUrl);
    for (std::size_t i = 0; i < copied.buttonLabels.size(); ++i) {
        copied.buttonLabels[i] = copy(presence.buttons[i].label);
        copied.buttonUrls[i] = copy(presence.buttons[i].url);
    }
    return copied;
}

namespace {

auto fields(const Presence& p)
{
    return std::tie(p.name, p.state, p.details, p.startTimestamp, p.endTimestamp, p.largeImageKey, p.largeImageText,
                    p.smallImageKey, p.smallImageText, p.partyId, p.partySize, p.partyMax, p.matchSecret,
                    p.joinSecret, p.spectateSecret, p.instance, p.statusDisplay, p.type, p.detailsUrl, p.stateUrl,
                    p.largeImageUrl, p.smallImageUrl, p.buttonLabels, p.buttonUrls);
}

} // namespace

bool operator==(const Presence& a, const Presence& b)
{
    return fields(a) == fields(b);
}

} // namespace discord_ipc
