#pragma once

// The stand-in Discord run as a real process on a socket in a temporary
// directory, with its --log file read back as parsed JSON events.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "support/process.h"

namespace discordtest {

using Event = rapidjson::Document;

// Every event named `name` in the stand-in's --log file at `logPath`,
// oldest first (every event when `name` is empty); lines that are not a
// JSON object are passed over.
std::vector<Event> read_events(const std::string& logPath, const std::string& name);

class Sim {
public:
    // Starts orvantel-discord-sim on `socketPath` with `extraArgs` and waits
    // until it listens.
    Sim(const std::string& socketPath, const std::string& logPath, const std::vector<std::string>& extraArgs = {});

    testsupport::Process& process() { return *process_; }

    // Every logged event named `name`, oldest first.
    std::vector<Event> events(const std::string& name) const;
    // Every logged event, oldest first.
    std::vector<Event> all_events() const;
    // Waits until the events named `name` satisfy `ready`.
    bool wait_events(const std::string& name, const std::function<bool(const std::vector<Event>&)>& ready,
                     std::chrono::milliseconds deadline = testsupport::kDeadline) const;
    // Waits until at least `count` events named `name` are logged.
    bool wait_count(const std::string& name, std::size_t count,
                    std::chrono::milliseconds deadline = testsupport::kDeadline) const;

    // SIGTERM, then the exit status.
    std::optional<int> stop();

private:
    std::string logPath_;
    std::unique_ptr<testsupport::Process> process_;
};

// Where in `events` (all_events()) the first event named `name` is whose
// `member` is `value` as compact JSON, any `member` when it is empty; npos
// when none is.
std::size_t position_of(const std::vector<Event>& events, const std::string& name, const std::string& member = "",
                        const std::string& value = "");

// `value` written back as compact JSON.
std::string to_json(const rapidjson::Value& value);

} // namespace discordtest
