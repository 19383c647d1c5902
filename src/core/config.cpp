#include "core/config.h"

#include <INIReader.h>

#include "base/ascii.h"
#include "core/ini_text.h"
#include "core/terminal_text.h"
#include "core/vita_address.h"
#include "core/wire_format.h"
#include "platform/files.h"

namespace {

// One warning per line that inih cut; a cut imageURL or linkURL is dropped,
// as a cut URL would name the same wrong picture or page for every game.
void handle_cut_lines(const std::string& text, Config& config)
{
    for (const CutLine& line : cut_lines(text)) {
        std::string warning = "Warning: line " + std::to_string(line.number) + " of " + kConfigFileName;
        if (!line.key.empty())
            warning += " (" + terminal_safe(line.key) + ")";
        warning += " is longer than " + std::to_string(kIniLineLimit) + " bytes, the most that is read of one line; ";
        if (ascii_iequal(line.key, "imageURL")) {
            config.imageURL.clear();
            warning += "the image keys are used instead";
        } else if (ascii_iequal(line.key, "linkURL")) {
            config.linkURL.clear();
            warning += "no links are sent";
        } else if (!line.key.empty()) {
            warning += "its value is cut there";
        } else {
            warning += "the rest is read as a line of its own";
        }
        config.warnings.push_back(warning);
    }
}

} // namespace

std::optional<Config> read_config(const std::string& path)
{
    // Only a regular file, after links are followed, is read: a directory
    // reads as empty, which would pass for a configuration of all defaults,
    // and a FIFO or a device may never end. The bytes are parsed as read,
    // so the path is opened once, by the platform's file functions.
    const std::optional<std::string> bytes = read_regular_file(path);
    if (!bytes)
        return std::nullopt;
    const std::optional<std::string> converted = utf8_from_utf16(*bytes);
    const std::string& text = converted ? *converted : *bytes;
    const INIReader reader(text.data(), text.size());
    if (reader.ParseError() < 0)
        return std::nullopt;

    const Config defaults;
    Config config;
    const VitaAddress vita = split_vita_address(reader.GetString("General", "vitaIP", defaults.vitaIP));
    config.vitaIP = vita.host;
    if (!vita.port.empty())
        config.warnings.push_back("Warning: vitaIP in " + std::string(kConfigFileName) + " gives the port " + vita.port
                                  + "; the handheld's port is fixed, so " + std::to_string(kVitaPort) + " is used");
    config.appID = reader.GetString("General", "appID", defaults.appID);
    if (reader.GetString("General", "appID", "").empty())
        config.warnings.push_back("Warning: appID in " + std::string(kConfigFileName)
                                  + " is missing or empty; Discord shows no presence without an application id");
    config.updateTimer = reader.GetInteger("General", "updateTimer", defaults.updateTimer);
    config.vitaTimeout = reader.GetInteger("General", "vitaTimeout", defaults.vitaTimeout);
    config.statusDisplay = reader.GetString("General", "statusDisplay", defaults.statusDisplay);
    config.imageURL = reader.GetString("General", "imageURL", defaults.imageURL);
    config.activityName = reader.GetString("General", "activityName", defaults.activityName);
    config.homeScreen = reader.GetString("General", "homeScreen", defaults.homeScreen);
    config.linkURL = reader.GetString("General", "linkURL", defaults.linkURL);
    config.smallImage = reader.GetString("General", "smallImage", defaults.smallImage);
    config.smallText = reader.GetString("General", "smallText", defaults.smallText);
    config.games = read_game_settings(text, config.warnings);
    handle_cut_lines(text, config);
    return config;
}
