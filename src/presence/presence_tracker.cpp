#include "presence/presence_tracker.h"

#include <cctype>

std::string image_key_for(const std::string& titleId)
{
    std::string key = titleId;
    for (char& byte : key) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80)
            byte = static_cast<char>(std::tolower(value));
    }
    return key;
}

void PresenceTracker::publish(const GameText& game, std::int64_t now)
{
    state_ = game.title;
    if (game.title != lastTitle_)
        startTime_ = now;
    imageKey_ = image_key_for(game.titleId);
    lastTitle_ = game.title;
}
