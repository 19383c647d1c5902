#pragma once

// Test support for the Windows programs under wine, driven from Linux: the
// environment that the Windows build's tests set, Linux paths as wine
// programs see them, running wine programs and the commands wine brings,
// the prefix's LocalAppData folder, and the stand-in Discord under wine with
// its --log read back as JSON events. Used by every wine test program.

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "discord/sim_fixture.h"
#include "support/process.h"

namespace winetest {

using Event = rapidjson::Document;
using namespace std::chrono_literals;

// Discord accepts 5 activity updates per 20 s; a wine process also takes a
// moment to start.
constexpr auto kLongDeadline = 60s;

// The variable's value; throws when it is not set.
std::string environment(const char* name);

// A file of the unpacked zip (ORVANTEL_WINDOWS_DIR).
std::string windows_program(const std::string& name);

// A Linux path as Windows programs under wine reach it: drive Z: is /.
std::string wine_path(const std::string& path);

// The same as Windows writes it, with backslashes.
std::string windows_path(const std::string& path);

// `text` with every "\n" as "\r\n", as a Windows editor writes it.
std::string with_crlf(const std::string& text);

// Runs `program` (a path, or a program that wine brings, such as "reg")
// under wine with `args`.
testsupport::ProcessOptions under_wine(const std::string& program, const std::vector<std::string>& args = {},
                                       const std::string& cwd = {});

// A program that has ended, or that was left running at the deadline
// (status empty).
struct Finished {
    std::optional<int> status;
    std::string output;
    std::string errors;
};
Finished run(const testsupport::ProcessOptions& options);

// The command line of `reg add` that makes `windowsFolder` the current
// user's LocalAppData known folder (what SHGetKnownFolderPath answers); with
// kDefaultLocalAppData it is Windows' own again.
constexpr const char* kDefaultLocalAppData = "%USERPROFILE%\\AppData\\Local";
std::vector<std::string> set_local_app_data_args(const std::string& windowsFolder);

// The prefix's LocalAppData folder as a Linux path, as a new prefix has it.
std::string default_local_app_data(const std::string& prefix);

// The stand-in Discord under wine, listening on \\.\pipe\discord-ipc-0,
// with its --log in `dir`.
class WineDiscord {
public:
    explicit WineDiscord(const std::string& dir, const std::vector<std::string>& args = {});

    bool listening();
    std::vector<Event> events(const std::string& name) const;
    // Waits for a SET_ACTIVITY after the first `after` that satisfies `matches`.
    bool wait_request(std::size_t after, const std::function<bool(const Event&)>& matches);

    std::unique_ptr<testsupport::Process> process;

private:
    std::string log_;
};

// A SET_ACTIVITY with an activity, one that shows `title`, and one that
// clears the presence.
bool has_activity(const Event& event);
std::function<bool(const Event&)> playing(const std::string& title);
bool is_clear(const Event& event);

} // namespace winetest
