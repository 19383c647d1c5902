#include "wine/wine_support.h"

#include <cstdlib>
#include <stdexcept>

namespace winetest {

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set: run this through the Windows build's ctest");
    return value;
}

std::string windows_program(const std::string& name)
{
    return environment("ORVANTEL_WINDOWS_DIR") + "/" + name;
}

std::string wine_path(const std::string& path)
{
    return "Z:" + path;
}

testsupport::ProcessOptions under_wine(const std::string& program, const std::vector<std::string>& args,
                                       const std::string& cwd)
{
    testsupport::ProcessOptions options;
    options.argv = {environment("WINE"), program};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = cwd;
    return options;
}

WineDiscord::WineDiscord(const std::string& dir, const std::vector<std::string>& args)
    : log_(dir + "/discord.log")
{
    std::vector<std::string> all = {"--log", wine_path(log_)};
    all.insert(all.end(), args.begin(), args.end());
    process = std::make_unique<testsupport::Process>(under_wine(windows_program("orvantel-discord-sim.exe"), all));
}

bool WineDiscord::listening()
{
    return process->wait_output_contains("listening on \\\\.\\pipe\\discord-ipc-0");
}

std::vector<Event> WineDiscord::events(const std::string& name) const
{
    return discordtest::read_events(log_, name);
}

bool WineDiscord::wait_request(std::size_t after, const std::function<bool(const Event&)>& matches)
{
    return testsupport::wait_until([&] {
        const auto requests = events("set_activity");
        for (std::size_t i = after; i < requests.size(); ++i)
            if (matches(requests[i]))
                return true;
        return false;
    }, kLongDeadline);
}

std::function<bool(const Event&)> playing(const std::string& title)
{
    return [title](const Event& event) {
        return event["args"].HasMember("activity") && event["args"]["activity"].HasMember("state")
            && event["args"]["activity"]["state"] == title.c_str();
    };
}

bool is_clear(const Event& event)
{
    return !event["args"].HasMember("activity");
}

} // namespace winetest
