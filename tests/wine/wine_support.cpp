#include "wine/wine_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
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

std::string windows_path(const std::string& path)
{
    std::string windows = wine_path(path);
    std::replace(windows.begin(), windows.end(), '/', '\\');
    return windows;
}

std::string with_crlf(const std::string& text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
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

Finished run(const testsupport::ProcessOptions& options)
{
    testsupport::Process process(options);
    Finished finished;
    finished.status = process.wait_exit(kLongDeadline);
    finished.output = process.output();
    finished.errors = process.errors();
    return finished;
}

std::vector<std::string> set_local_app_data_args(const std::string& windowsFolder)
{
    return {"reg", "add", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders",
            "/v", "Local AppData", "/t", "REG_EXPAND_SZ", "/d", windowsFolder, "/f"};
}

std::string default_local_app_data(const std::string& prefix)
{
    for (const auto& user : std::filesystem::directory_iterator(prefix + "/drive_c/users"))
        if (std::filesystem::exists(user.path() / "AppData/Local") && user.path().filename() != "Public")
            return (user.path() / "AppData/Local").string();
    throw std::runtime_error("no user with AppData\\Local in " + prefix);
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

bool has_activity(const Event& event)
{
    return event["args"].HasMember("activity");
}

std::function<bool(const Event&)> playing(const std::string& title)
{
    return [title](const Event& event) {
        return has_activity(event) && event["args"]["activity"].HasMember("state")
            && event["args"]["activity"]["state"] == title.c_str();
    };
}

bool is_clear(const Event& event)
{
    return !has_activity(event);
}

} // namespace winetest
