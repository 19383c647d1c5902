#pragma once

// The setup check's part for Discord: the place where the desktop client
// answered (each place looked at with `verbose`; the first few when none
// answered), then one handshake under the application id to learn the user
// Discord reports. Nothing is published.

#include <chrono>
#include <string>

#include "check/check_line.h"

// How long the handshake may take before the check gives up on it; a client
// answers within milliseconds.
constexpr std::chrono::seconds kHandshakeLimit{5};

void check_discord(const std::string& appID, bool verbose, const CheckReport& report);
