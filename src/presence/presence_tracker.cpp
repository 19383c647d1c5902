#include "presence/presence_tracker.h"

#include "presence/image_key.h"
#include "presence/image_url.h"

namespace {

// The title id of the home screen, which has its own image key.
constexpr const char* kHomeScreenTitleId = "livearea";

bool image_value_is_url(const std::string& image)
{
    return image.compare(0, 8, "https://") == 0;
}

} // namespace

void PresenceTracker::publish(const GameText& game, std::int64_t now)
{
    homeScreen_ = game.titleId == kHomeScreenTitleId;
    const GameSettings settings = game_settings_for(games_, game.titleId);
    const std::string& title = settings.title.empty() ? game.title : settings.title;
    name_ = titleAsName_ && !homeScreen_ ? title : std::string();
    state_ = title;
    if (game.title != lastTitle_)
        startTime_ = now;
    // A picture by URL carries the title as its hover text; an asset none.
    const std::string url = homeScreen_ ? std::string() : expand_image_url(imageURL_, game.titleId);
    if (!settings.image.empty()) {
        imageKey_ = settings.image;
        imageText_ = image_value_is_url(settings.image) ? title : std::string();
    } else if (!url.empty()) {
        imageKey_ = url;
        imageText_ = title;
    } else {
        imageKey_ = image_key_for(game.titleId);
        imageText_.clear();
    }
    link_ = !settings.link.empty() ? settings.link
        : homeScreen_              ? std::string()
                                   : expand_image_url(linkURL_, game.titleId);
    type_ = settings.type;
    hidden_ = settings.hide;
    lastTitle_ = game.title;
}
