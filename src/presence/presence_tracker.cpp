#include "presence/presence_tracker.h"

#include "base/https_link.h"
#include "presence/buttons.h"
#include "presence/image_key.h"
#include "presence/image_url.h"

namespace {

bool image_value_is_url(const std::string& image)
{
    return starts_with_https(image);
}

} // namespace

std::string PresenceTracker::art_found(const GameText& game, const GameSettings& settings) const
{
    // The home screen and a hidden game are never looked up; the lookup
    // goes by the handheld's title, not a section's.
    if (!art_ || homeScreen_ || settings.hide)
        return "";
    return art_->art_for(game.titleId, game.title);
}

void PresenceTracker::build(const GameText& game)
{
    homeScreen_ = game.homeScreen;
    const GameSettings settings = game_settings_for(games_, game.titleId);
    const std::string& title = settings.title.empty() ? game.title : settings.title;
    name_ = titleAsName_ && !homeScreen_ ? title : std::string();
    state_ = title;
    startTime_ = game.startTime;
    // A picture by URL carries the title as its hover text; an asset none.
    const std::string url = homeScreen_ ? std::string() : expand_url_template(imageURL_, game.titleId);
    if (!settings.image.empty()) {
        imageKey_ = settings.image;
        imageText_ = image_value_is_url(settings.image) ? title : std::string();
    } else if (!url.empty()) {
        imageKey_ = url;
        imageText_ = title;
    } else if (const std::string found = art_found(game, settings); !found.empty()) {
        imageKey_ = found;
        imageText_ = title;
    } else {
        imageKey_ = image_key_for(game.titleId);
        imageText_.clear();
    }
    link_ = !settings.link.empty() ? settings.link
        : homeScreen_              ? std::string()
                                   : expand_url_template(linkURL_, game.titleId);
    type_ = settings.type;
    hidden_ = settings.hide;
    for (std::size_t i = 0; i < shownButtons_.size(); ++i) {
        const std::string& value = settings.buttons[i] ? *settings.buttons[i] : buttons_[i];
        const auto button = button_template_of(value);
        const std::string url = button ? expand_url_template(button->linkTemplate, game.titleId) : std::string();
        shownButtons_[i] = url.empty() ? Button{} : Button{button->label, url};
    }
}
