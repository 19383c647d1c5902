#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/game_settings.h"
#include "core/wait_limit.h"

// The name of the file the program reads; config_places.h says where it is
// looked for.
constexpr const char* kConfigFileName = "orvantel.ini";

// The appID of orvantel.ini.example: a placeholder, no application's id.
constexpr const char* kExampleAppID = "123456789012345678";

// The values of section [General]. Missing or empty keys take the defaults
// unchanged, and an updateTimer below kShortestPauseMs is raised to it;
// beyond that and the warnings below nothing here checks the values. The
// presence keys are optional and empty when not set; the presence options
// interpret them.
struct Config {
    std::string vitaIP = "NULL";
    std::string appID = "NULL";
    long updateTimer = 5000; // milliseconds, at least kShortestPauseMs
    long vitaTimeout = 5000; // milliseconds
    std::string statusDisplay;
    std::string imageURL;
    std::string activityName;
    std::string homeScreen;
    std::string linkURL;
    std::string smallImage;
    std::string smallText;
    std::string artKey; // a SteamGridDB API key: cover art looked up by the game's title
    GameSettingsMap games; // the sections named by a title id
    // What the reader noticed for the user, one line each: a missing vitaIP
    // or appID, a port written in vitaIP, the example's appID, a raised
    // updateTimer, a line longer than inih reads, a line it skips, a NUL
    // byte.
    std::vector<std::string> warnings;
};

// Reads the configuration file at `path` once and parses what it read.
// Returns nothing when it is not a regular file after links are followed
// (missing, a directory, a FIFO, a device: opened without waiting and then
// checked) or cannot be read; a syntax error on some line is not a failure: the line is
// skipped with a warning, and the values before and after it are used. A
// file that starts with a UTF-16 byte order mark is read as the same text in
// UTF-8; a NUL byte ends the text. vitaIP is the host alone
// (vita_address.h); an imageURL or linkURL whose line was cut is not used.
std::optional<Config> read_config(const std::string& path);
