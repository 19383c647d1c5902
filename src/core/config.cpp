#include "core/config.h"

#include <algorithm>

#include <INIReader.h>

#include "base/ascii.h"
#include "core/ini_text.h"
#include "core/terminal_text.h"
#include "core/vita_address.h"
#include "core/wire_format.h"
#include "platform/files.h"

namespace {

// One warning per line that inih cut; a cut imageURL or linkURL of
// [General] is dropped, as a cut URL would name the same wrong picture or
// page for every game. A cut image or link of a game's section is told
// where the game sections are read (game_settings.h).
void handle_cut_lines(const std::string& text, Config& config)
{
    for (const CutLine& line : cut_lines(text)) {
        const bool general = ascii_iequal(line.section, "General");
        if (!general && (ascii_iequal(line.key, "image") || ascii_iequal(line.key, "link")))
            continue;
        std::string warning = "Warning: line " + std::to_string(line.number) + " of " + kConfigFileName;
        if (!line.key.empty())
            warning += " (" + terminal_safe(line.key) + ")";
        warning += " is longer than " + std::to_string(kIniLineLimit) + " bytes, the most that is read of one line; ";
        if (general && ascii_iequal(line.key, "imageURL")) {
            config.imageURL.clear();
            warning += "the image keys are used instead";
        } else if (general && ascii_iequal(line.key, "linkURL")) {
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

// One warning per line that inih skips, so that a line such as
// "vitaIP 10.0.0.9" is not lost without a word.
void handle_skipped_lines(const std::string& text, Config& config)
{
    for (const SkippedLine& line : skipped_lines(text))
        config.warnings.push_back("Warning: line " + std::to_string(line.number) + " of " + kConfigFileName + " ("
                                  + terminal_safe(line.text) + ") is skipped: "
                                  + (line.section ? "a section name needs its closing ]"
                                                  : "a setting needs = between its name and its value"));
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
    std::string text = utf8_from_utf16(*bytes).value_or(*bytes);
    Config config;
    // inih parses a buffer as a C string; saying where it ends beats
    // values that silently take their defaults (a UTF-16 file without its
    // byte order mark is full of NULs).
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.erase(nul);
        const auto line = 1 + std::count(text.begin(), text.end(), '\n');
        config.warnings.push_back("Warning: line " + std::to_string(line) + " of " + kConfigFileName
                                  + " holds a NUL byte, and nothing after it is read; save the file as UTF-8 text");
    }
    const INIReader reader(text.data(), text.size());

    const Config defaults;
    const VitaAddress vita = split_vita_address(reader.GetString("General", "vitaIP", defaults.vitaIP));
    config.vitaIP = vita.host;
    if (reader.GetString("General", "vitaIP", "").empty())
        config.warnings.push_back("Warning: vitaIP in " + std::string(kConfigFileName)
                                  + " is missing or empty; set vitaIP=auto to find the handheld on the LAN,"
                                    " or write its address");
    if (!vita.port.empty())
        config.warnings.push_back("Warning: vitaIP in " + std::string(kConfigFileName) + " gives the port " + vita.port
                                  + "; the handheld's port is fixed, so " + std::to_string(kVitaPort) + " is used");
    config.appID = reader.GetString("General", "appID", defaults.appID);
    if (reader.GetString("General", "appID", "").empty())
        config.warnings.push_back("Warning: appID in " + std::string(kConfigFileName)
                                  + " is missing or empty; Discord shows no presence without an application id");
    if (config.appID == kExampleAppID)
        config.warnings.push_back("Warning: appID " + config.appID + " in " + kConfigFileName
                                  + " is the example's placeholder; write your Discord application's id there");
    config.updateTimer = reader.GetInteger("General", "updateTimer", defaults.updateTimer);
    if (config.updateTimer < kShortestPauseMs) {
        config.warnings.push_back("Warning: updateTimer " + std::to_string(config.updateTimer) + " in "
                                  + kConfigFileName + " is raised to " + std::to_string(kShortestPauseMs)
                                  + " ms, the shortest pause between passes");
        config.updateTimer = kShortestPauseMs;
    }
    config.vitaTimeout = reader.GetInteger("General", "vitaTimeout", defaults.vitaTimeout);
    config.statusDisplay = reader.GetString("General", "statusDisplay", defaults.statusDisplay);
    config.imageURL = reader.GetString("General", "imageURL", defaults.imageURL);
    config.activityName = reader.GetString("General", "activityName", defaults.activityName);
    config.homeScreen = reader.GetString("General", "homeScreen", defaults.homeScreen);
    config.linkURL = reader.GetString("General", "linkURL", defaults.linkURL);
    config.smallImage = reader.GetString("General", "smallImage", defaults.smallImage);
    config.smallText = reader.GetString("General", "smallText", defaults.smallText);
    config.artKey = reader.GetString("General", "artKey", defaults.artKey);
    config.games = read_game_settings(text, config.warnings);
    handle_cut_lines(text, config);
    handle_skipped_lines(text, config);
    return config;
}
