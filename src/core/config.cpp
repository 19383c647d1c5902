#include "core/config.h"

#include <sys/stat.h>

#include <INIReader.h>

std::optional<Config> read_config(const std::string& path)
{
    // Only a regular file, after links are followed, is opened: a directory
    // reads as empty, which would pass for a configuration of all defaults,
    // and opening a FIFO or a device may wait for good.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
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
