#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/config_warning.h"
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
    bool history = true;        // keep the play history (history=no: nothing is written)
    bool historyHidden = false; // keep hidden games in it too
    std::string button1; // "Label | link template", as presence_options.h reads it
    std::string button2;
    std::string artKey; // a SteamGridDB API key: cover art looked up by the game's title
    GameSettingsMap games; // the sections named by a title id
    // What the reader noticed for the user, one each: a missing vitaIP or
    // appID, a port written in vitaIP, the example's appID or one that is
    // not all digits, a raised updateTimer, a timing that is no number, a
    // line longer than inih reads, a line it skips, a NUL byte, an unknown
    // or repeated key of [General], an indented line that continues a value,
    // text that is not UTF-8, a section meant as [General] or as a game's but
    // not named so, and what the game sections' reader tells.
    std::vector<ConfigWarning> warnings;
};

// Reads the configuration file at `path` once and parses what it read.
// Returns nothing when it is not a regular file after links are followed
// (missing, a directory, a FIFO, a device: opened without waiting and then
// checked) or cannot be read; a syntax error on some line is not a failure: the line is
// skipped with a warning, and the values before and after it are used. A
// file that starts with a UTF-16 byte order mark is read as the same text in
// UTF-8; a NUL byte ends the text. Text that is not UTF-8 is read in the
// ANSI code page where there is one (Windows), with a warning that it was,
// and elsewhere warned about by its lines. vitaIP is the host alone
// (vita_address.h); an imageURL, linkURL or smallImage whose line was cut is
// not used. The text is read in one pass; `stopRequested`, when given, can
// end that pass early (what was read by then is used).
std::optional<Config> read_config(const std::string& path, const std::function<bool()>& stopRequested = {});
