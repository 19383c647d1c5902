#pragma once

#include <optional>
#include <string>

// The file the program reads, by relative name: it is looked up in the
// current working directory.
constexpr const char* kConfigFileName = "orvantel.ini";

// The values of section [General]. Missing or empty keys take the defaults
// unchanged; nothing here checks the values. The two presence keys are
// optional and empty when not set; the presence options interpret them.
struct Config {
    std::string vitaIP = "NULL";
    std::string appID = "NULL";
    long updateTimer = 5000; // milliseconds
    long vitaTimeout = 5000; // milliseconds
    std::string statusDisplay;
    std::string imageURL;
};

// Reads the configuration file at `path`. Returns nothing when it is not a
// regular file after links are followed (missing, a directory, a FIFO, a
// device: checked without opening it) or cannot be opened; a syntax error on some line is not a
// failure: the values read before and after it are used.
std::optional<Config> read_config(const std::string& path);
