#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>

#include "core/game_settings.h"
#include "core/shared_state.h"
#include "presence/art_source.h"

// What the publisher hands to Discord for the running game. The start time
// is the stored record's (when its title first arrived), so a link that
// drops and comes back with the same title keeps counting from that
// moment, and a new title restarts the count.
class PresenceTracker {
public:
    // With an `imageURL` template (see image_url.h) a game's picture is the
    // URL made from its title id and its title is the picture's hover text;
    // the home screen, and a game whose id gives no usable URL, keep the
    // image key. Without one every picture is the image key.
    // With `titleAsName` a game's title is also the activity's name; the
    // home screen never has one.
    // With a `linkURL` template (the same rules as imageURL's) a game's texts
    // and picture open the page made from its title id; the home screen has
    // none. A game's section in `games` (game_settings.h) beats both: its
    // title is shown in place of the handheld's (the start time still
    // follows the handheld's title), its image in place of the image key or
    // the URL, its link in place of the template's; it sets the activity's
    // type and may hide the game.
    // `buttons` are [General]'s button1 and button2 (buttons.h), each
    // replaced for a game by its section's; their links filled as linkURL's.
    // With an `art` source (not owned), a game with neither a section's
    // image nor a URL from the template shows the picture the source found
    // for its title, with the title as hover text, once it has one.
    explicit PresenceTracker(std::string imageURL = {}, bool titleAsName = false, std::string linkURL = {},
                             GameSettingsMap games = {}, std::array<std::string, 2> buttons = {},
                             ArtSource* art = nullptr)
        : imageURL_(std::move(imageURL)),
          titleAsName_(titleAsName),
          linkURL_(std::move(linkURL)),
          games_(std::move(games)),
          buttons_(std::move(buttons)),
          art_(art)
    {
    }

    struct Button {
        std::string label; // empty: no button
        std::string url;
    };

    // Builds the presence for `game`, its start time and home-screen flag
    // as they were stored with the record; the publisher sends it.
    void build(const GameText& game);

    // The presence last built. The strings stay valid, unchanged, until the
    // next build.
    const std::string& name() const { return name_; } // empty: none sent
    const std::string& state() const { return state_; }
    std::int64_t startTimestamp() const { return startTime_; }
    const std::string& imageKey() const { return imageKey_; }
    const std::string& imageText() const { return imageText_; }
    const std::string& link() const { return link_; } // empty: none sent
    ActivityType type() const { return type_; }
    const std::array<Button, 2>& buttons() const { return shownButtons_; }
    // True when the last build was for the handheld's home screen.
    bool homeScreen() const { return homeScreen_; }
    // True when the game's section asks for nothing to be published.
    bool hidden() const { return hidden_; }

private:
    std::string art_found(const GameText& game, const GameSettings& settings) const;

    std::string imageURL_;
    bool titleAsName_;
    std::string linkURL_;
    GameSettingsMap games_;
    std::array<std::string, 2> buttons_;
    ArtSource* art_;
    std::string name_;
    std::string state_;
    // Zero until a presence is built for a title: no start time is sent then.
    std::int64_t startTime_ = 0;
    std::string imageKey_;
    std::string imageText_; // empty: none sent
    bool homeScreen_ = false;
    std::string link_;
    ActivityType type_ = ActivityType::Playing;
    bool hidden_ = false;
    std::array<Button, 2> shownButtons_;
};
