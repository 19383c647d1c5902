#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/wire_format.h"

// What the stand-in handheld serves, from its command line.
struct SimOptions {
    std::string listen = "127.0.0.1";
    int port = kVitaPort;
    std::string title = "Some Game";
    std::string titleId = "ABCD12345";
    std::string titleFile; // when set, its first line is the title, re-read per connection
    std::uint32_t tag = kGameMagic;
    long delayMs = 0;      // before sending
    bool closeOnly = false; // accept and close without sending
    std::optional<std::size_t> shortBytes; // send only this many bytes of the record, then close
    std::size_t extraBytes = 0;            // send this many bytes after the record
    std::size_t pieceBytes = 0;            // when set, send in writes of this many bytes
    long pieceGapMs = 40;                  // between those writes
    bool help = false;
};

// The options in `args` (without the program name), or nothing with a reason
// in `error` when one is unknown, lacks its value or has a bad value.
std::optional<SimOptions> parse_sim_options(const std::vector<std::string>& args, std::string& error);

// The usage text, ending in a newline.
std::string sim_usage();
