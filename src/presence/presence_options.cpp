#include "presence/presence_options.h"

#include <algorithm>
#include <optional>

#include "base/ascii.h"
#include "core/terminal_text.h"
#include "presence/buttons.h"
#include "presence/image_url.h"

namespace {

std::optional<std::int8_t> status_display_of(const std::string& value)
{
    const std::string lower = ascii_lower(value);
    if (lower.empty())
        return DISCORD_STATUS_DISPLAY_UNSET;
    if (lower == "name")
        return DISCORD_STATUS_DISPLAY_NAME;
    if (lower == "state")
        return DISCORD_STATUS_DISPLAY_STATE;
    if (lower == "details")
        return DISCORD_STATUS_DISPLAY_DETAILS;
    return std::nullopt;
}

std::optional<ActivityName> activity_name_of(const std::string& value)
{
    const std::string lower = ascii_lower(value);
    if (lower.empty() || lower == "app")
        return ActivityName::App;
    if (lower == "game")
        return ActivityName::Game;
    return std::nullopt;
}

std::optional<HomeScreen> home_screen_of(const std::string& value)
{
    const std::string lower = ascii_lower(value);
    if (lower.empty() || lower == "show")
        return HomeScreen::Show;
    if (lower == "hide")
        return HomeScreen::Hide;
    return std::nullopt;
}

// The line for a key whose value is none of `known`.
std::string unknown_value(const char* key, const std::string& value, const char* known, const char* used)
{
    return std::string("Warning: ") + key + " \"" + terminal_safe(value) + "\" in " + kConfigFileName + " is not "
        + known + "; " + used;
}

// The key goes into a request header: a line end in it would add a header
// of its own, and a blank or a byte beyond ASCII is no key SteamGridDB gives.
std::optional<std::string> art_key_problem(const std::string& key)
{
    const bool usable = std::all_of(key.begin(), key.end(), [](char byte) {
        return static_cast<unsigned char>(byte) > 0x20 && static_cast<unsigned char>(byte) < 0x7F;
    });
    if (usable)
        return std::nullopt;
    return std::string("Warning: artKey in ") + kConfigFileName
        + " holds a blank or a byte that is not printable ASCII; no cover art is looked up";
}

} // namespace

PresenceOptions presence_options(const Config& config, std::vector<ConfigWarning>& warnings)
{
    const auto warn = [&](const char* key, const std::string& text) { warnings.push_back({"General", key, 0, text}); };
    PresenceOptions options;
    if (const auto statusDisplay = status_display_of(config.statusDisplay))
        options.statusDisplay = *statusDisplay;
    else
        warn("statusDisplay", unknown_value("statusDisplay", config.statusDisplay, "name, state or details",
                                         "it is left unset"));

    if (!config.imageURL.empty()) {
        if (const auto problem = image_url_template_problem(config.imageURL))
            warn("imageURL", *problem);
        else
            options.imageURL = config.imageURL;
    }

    if (const auto activityName = activity_name_of(config.activityName))
        options.activityName = *activityName;
    else
        warn("activityName", unknown_value("activityName", config.activityName, "game or app", "app is used"));
    if (const auto homeScreen = home_screen_of(config.homeScreen))
        options.homeScreen = *homeScreen;
    else
        warn("homeScreen", unknown_value("homeScreen", config.homeScreen, "show or hide", "show is used"));

    if (!config.linkURL.empty()) {
        if (const auto problem = link_url_template_problem(config.linkURL))
            warn("linkURL", *problem);
        else
            options.linkURL = config.linkURL;
    }
    if (!config.smallImage.empty()) {
        if (const auto problem = image_value_problem(config.smallImage))
            warn("smallImage", "Warning: smallImage \"" + terminal_safe(config.smallImage) + "\" in "
                               + kConfigFileName + " " + *problem + "; no small image is sent");
        else
            options.smallImage = config.smallImage;
    }
    options.smallText = config.smallText;

    // Told once here, at the start; a button that cannot be made is left
    // out, never the presence.
    const auto checked = [&](const std::string& section, const std::string& key, const std::string& value) {
        if (value.empty())
            return std::string();
        const std::string named = section == "General" ? key : key + " in [" + section + "]";
        if (const auto problem = button_problem(named, value))
            warnings.push_back({section, key, 0, *problem});
        return button_is_usable(value) ? value : std::string();
    };
    options.buttons = {checked("General", "button1", config.button1), checked("General", "button2", config.button2)};
    if (!config.artKey.empty()) {
        if (const auto problem = art_key_problem(config.artKey))
            warn("artKey", *problem);
        else
            options.artKey = config.artKey;
    }
    options.games = config.games;
    for (auto& [id, settings] : options.games)
        for (std::size_t i = 0; i < settings.buttons.size(); ++i)
            if (settings.buttons[i])
                settings.buttons[i] = checked(id, "button" + std::to_string(i + 1), *settings.buttons[i]);
    return options;
}

std::string masked_key(const std::string& key)
{
    constexpr std::size_t kShown = 4;
    if (key.size() <= 2 * kShown)
        return "****";
    return "****" + key.substr(key.size() - kShown);
}
