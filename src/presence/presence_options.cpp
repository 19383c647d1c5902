#include "presence/presence_options.h"

#include <optional>

#include "core/terminal_text.h"
#include "presence/ascii_lower.h"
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

} // namespace

PresenceOptions presence_options(const Config& config, std::vector<std::string>& warnings)
{
    PresenceOptions options;
    if (const auto statusDisplay = status_display_of(config.statusDisplay))
        options.statusDisplay = *statusDisplay;
    else
        warnings.push_back("Warning: statusDisplay \"" + terminal_safe(config.statusDisplay) + "\" in "
                           + kConfigFileName + " is not name, state or details; it is left unset");

    if (!config.imageURL.empty()) {
        if (const auto problem = image_url_template_problem(config.imageURL))
            warnings.push_back(*problem);
        else
            options.imageURL = config.imageURL;
    }
    return options;
}
