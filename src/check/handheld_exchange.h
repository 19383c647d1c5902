#pragma once

// One exchange with the handheld's status service, as the poller makes it
// (handheld/tcp_client.h), waited for on the calling thread.

#include <chrono>
#include <optional>
#include <string>

#include "core/wire_format.h"

// How long the record may take once connected; the service sends it at once.
constexpr std::chrono::seconds kRecordLimit{5};

struct HandheldAnswer {
    std::optional<GameData> record; // as the poller would store it
    std::string failure;            // why there is none: safe for a terminal
};

// Connects to `host` on kVitaPort within `timeoutMs` and reads one record.
HandheldAnswer exchange_once(const std::string& host, long timeoutMs);

// "Playing: <title> (<title id>)", "at the home screen", or what a record
// that is not the handheld's carries; safe for a terminal.
std::string describe_record(const GameData& record);
