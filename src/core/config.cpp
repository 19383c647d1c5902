#include "core/config.h"

#include <filesystem>

#include <INIReader.h>

std::optional<Config> read_config(const std::string& path)
{
    // A directory opens as a file that reads as empty, which would pass for
    // a configuration of all defaults.
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored))
        return std::nullopt;
    INIReader reader(path);
    if (reader.ParseError() < 0)
        return std::nullopt;

    const Config defaults;
    Config config;
    config.vitaIP = reader.GetString("General", "vitaIP", defaults.vitaIP);
    config.appID = reader.GetString("General", "appID", defaults.appID);
    config.updateTimer = reader.GetInteger("General", "updateTimer", defaults.updateTimer);
    config.vitaTimeout = reader.GetInteger("General", "vitaTimeout", defaults.vitaTimeout);
    config.statusDisplay = reader.GetString("General", "statusDisplay", defaults.statusDisplay);
    config.imageURL = reader.GetString("General", "imageURL", defaults.imageURL);
    return config;
}
