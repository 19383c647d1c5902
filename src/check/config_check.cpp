#include "check/config_check.h"

#include <filesystem>
#include <sstream>
#include <utility>
#include <vector>

#include "base/ascii.h"
#include "core/terminal_text.h"
#include "presence/presence_options.h"

namespace {

std::string shown_path(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

} // namespace

std::optional<Config> check_config(const ConfigPlaces& places, const CheckReport& report)
{
    const auto found = find_config_file(places);
    const auto config = found ? read_config(*found) : std::nullopt;
    if (!config) {
        report({Verdict::problem, "configuration: no " + std::string(kConfigFileName) + " found"});
        // One detail per line of the hint, whose names are terminal-safe already.
        std::istringstream hint(config_places_hint(places));
        for (std::string line; std::getline(hint, line);)
            report({Verdict::detail, line});
        return std::nullopt;
    }
    report({Verdict::ok, "configuration file: " + terminal_safe(shown_path(*found))});

    std::vector<ConfigWarning> warnings = config->warnings;
    presence_options(*config, warnings);
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"vitaIP", config->vitaIP},
        {"appID", config->appID},
        {"updateTimer", std::to_string(config->updateTimer)},
        {"vitaTimeout", std::to_string(config->vitaTimeout)},
        {"statusDisplay", config->statusDisplay},
        {"imageURL", config->imageURL},
        {"linkURL", config->linkURL},
        {"smallImage", config->smallImage},
        {"smallText", config->smallText},
        {"activityName", config->activityName},
        {"homeScreen", config->homeScreen},
        {"button1", config->button1},
        {"button2", config->button2},
        {"artKey", config->artKey.empty() ? std::string() : masked_key(config->artKey)},
        {"history", config->history ? "yes" : "no"},
        {"historyHidden", config->historyHidden ? "yes" : "no"},
    };
    std::vector<bool> told(warnings.size(), false);
    for (const auto& [key, value] : keys) {
        const std::string shown = key + " = " + (value.empty() ? "(not set)" : terminal_safe(value));
        std::vector<std::string> own;
        for (std::size_t i = 0; i < warnings.size(); ++i)
            if (ascii_iequal(warnings[i].section, "General") && warnings[i].key == key) {
                own.push_back(warnings[i].text);
                told[i] = true;
            }
        if (own.empty()) {
            report({Verdict::ok, shown});
            continue;
        }
        for (const std::string& warning : own)
            report({Verdict::problem, shown + ": " + terminal_safe(warning)});
    }
    // The first thing people ask about buttons is why they cannot see them.
    if (!config->button1.empty() || !config->button2.empty())
        report({Verdict::detail, "buttons: Discord shows them to others who look at your profile, never to you"});
    for (std::size_t i = 0; i < warnings.size(); ++i)
        if (!told[i])
            report({Verdict::problem, terminal_safe(warnings[i].text)});
    return config;
}
