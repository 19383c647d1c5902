#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/game_settings.h"

// The name of the file the program reads; config_places.h says where it is
// looked for.
constexpr const char* kConfigFileName = "orvantel.ini";

// The values of section [General]. Missing or empty keys take the defaults
// unchanged; beyond the warnings below nothing here checks the values. The
// presence keys are optional and empty when not set; the presence options
// interpret them.
struct Config {
    std::string vitaIP = "NULL";
    std::string appID = "NULL";
    long updateTimer = 5000; // milliseconds
    long vitaTimeout = 5000; // milliseconds
    std::string statusDisplay;
    std::string imageURL;
    std::string activityName;
    std::string homeScreen;
    std::string linkURL;
    std::string smallImage;
    std::string smallText;
    GameSettingsMap games; // the sections named by a title id
    // What the reader noticed for the user, one line each: a line longer
    // than inih reads, a missing appID, a port written in vitaIP.
    std::vector<std::string> warnings;
};

// Reads the configuration file at `path`. Returns nothing when it is not a
// regular file after links are followed (missing, a directory, a FIFO, a
// device: checked without opening it) or cannot be opened; a syntax error on
// some line is not a failure: the values read before and after it are used.
// A file that starts with a UTF-16 byte order mark is read as the same text
// in UTF-8. vitaIP is the host alone (vita_address.h); an imageURL whose line
// was cut is not used.
std::optional<Config> read_config(const std::string& path);
