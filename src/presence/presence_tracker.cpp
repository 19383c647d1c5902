#include "presence/presence_tracker.h"

#include "presence/image_key.h"
#include "presence/image_url.h"

namespace {

// The title id of the home screen, which has its own image key.
constexpr const char* kHomeScreenTitleId = "livearea";

} // namespace

void PresenceTracker::publish(const GameText& game, std::int64_t now)
{
    homeScreen_ = game.titleId == kHomeScreenTitleId;
    name_ = titleAsName_ && !homeScreen_ ? game.title : std::string();
    state_ = game.title;
    if (game.title != lastTitle_)
        startTime_ = now;
    const std::string url = homeScreen_ ? std::string() : expand_image_url(imageURL_, game.titleId);
    if (!url.empty()) {
        imageKey_ = url;
        imageText_ = game.title;
    } else {
        imageKey_ = image_key_for(game.titleId);
        imageText_.clear();
    }
    lastTitle_ = game.title;
}
