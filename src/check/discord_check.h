#pragma once

// The setup check's part for Discord: every place the library looks for the
// desktop client and which answered, then one handshake under the
// application id to learn the user Discord reports. Nothing is published.

#include <chrono>
#include <string>

#include "check/check_line.h"

// How long the handshake may take before the check gives up on it; a client
// answers within milliseconds.
constexpr std::chrono::seconds kHandshakeLimit{5};

void check_discord(const std::string& appID, const CheckReport& report);
