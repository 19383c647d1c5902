#pragma once

// The stand-in's command line.

#include <optional>
#include <string>

struct SimOptions {
    std::string socketPath;
    std::string user = "alex";
    std::string userId = "123456789012345678";
    std::string discriminator = "0";
    std::string logPath;
    // Faults for tests.
    bool ping = false;              // send a PING after READY
    std::optional<int> closeCode;   // close after answering the first SET_ACTIVITY
    bool closeEmpty = false;        // that CLOSE without a payload
    std::string malformed;          // send this kind of broken frame after READY
    bool reject = false;            // answer every activity with an ERROR reply
    std::string refusedClientId;    // close the handshake of this id with 4000
    bool mute = false;              // read everything, answer nothing
    bool repeatReady = false;       // send READY again after every SET_ACTIVITY reply
    bool floodPings = false;        // after READY, send PINGs without end and read nothing
    int replyDelayMs = 0;           // answer each SET_ACTIVITY this much later
    bool noReply = false;           // check and log every SET_ACTIVITY, answer none
};

// The options, or nothing after printing the usage to standard error.
// Sets `help` for --help (the usage goes to standard output then).
std::optional<SimOptions> parse_options(int argc, char** argv, bool& help);
