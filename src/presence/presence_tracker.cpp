#include "presence/presence_tracker.h"

#include "presence/image_key.h"
#include "presence/image_url.h"

void PresenceTracker::publish(const GameText& game)
{
    homeScreen_ = game.homeScreen;
    name_ = titleAsName_ && !homeScreen_ ? game.title : std::string();
    state_ = game.title;
    startTime_ = game.startTime;
    const std::string url = homeScreen_ ? std::string() : expand_image_url(imageURL_, game.titleId);
    if (!url.empty()) {
        imageKey_ = url;
        imageText_ = game.title;
    } else {
        imageKey_ = image_key_for(game.titleId);
        imageText_.clear();
    }
}
