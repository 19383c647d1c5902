#include "tray_linux/autostart.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "core/terminal_text.h"
#include "platform/state_dir.h"
#include "core/xdg_config.h"

namespace {

constexpr std::size_t kMaxEntryBytes = 64 * 1024;

// Characters that make the Exec key's argument need quotes.
constexpr const char* kReserved = " \t\n\"'\\><~|&;$*?#()`";

std::string quoted_argument(const std::string& argument)
{
    if (argument.find_first_of(kReserved) == std::string::npos)
        return argument;
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

// As a string value: a backslash is written twice; "%" starts a field code,
// so a literal one is "%%".
std::string string_value(const std::string& text)
{
    std::string value;
    for (char c : text) {
        if (c == '\\' || c == '%')
            value += c;
        value += c;
    }
    return value;
}

std::string exec_line(const std::string& exePath)
{
    const auto value = autostart_exec_value(exePath);
    return value ? "Exec=" + *value : "";
}

} // namespace

std::optional<std::string> autostart_exec_value(const std::string& exePath)
{
    // terminal_safe changes exactly the control bytes and what is not UTF-8.
    if (exePath.empty() || exePath[0] != '/' || terminal_safe(exePath) != exePath)
        return std::nullopt;
    return string_value(quoted_argument(exePath));
}

std::string autostart_entry(const std::string& exePath)
{
    const std::string exec = exec_line(exePath);
    if (exec.empty())
        return "";
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Orvantel\n"
           "Comment=Shows the game running on a PS Vita as Discord Rich Presence\n"
           + exec + "\n"
           "Terminal=false\n"
           "NoDisplay=true\n";
}

bool entry_starts(const std::string& entry, const std::string& exePath)
{
    const std::string exec = exec_line(exePath);
    if (exec.empty())
        return false;
    bool named = false;
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);) {
        if (line == exec)
            named = true;
        else if (line == "Hidden=true")
            return false;
    }
    return named;
}

std::string autostart_path()
{
    const std::string config = xdg_config_home();
    return config.empty() ? "" : config + "/autostart/orvantel.desktop";
}

bool starts_at_login(const std::string& exePath)
{
    const std::string path = autostart_path();
    if (path.empty())
        return false;
    const std::filesystem::path entry(path);
    const auto text = read_state_file(entry.parent_path().string(), entry.filename().string(), kMaxEntryBytes);
    return text && entry_starts(*text, exePath);
}

bool set_start_at_login(const std::string& exePath, bool start, std::string& error)
{
    const std::string path = autostart_path();
    if (path.empty()) {
        error = "neither XDG_CONFIG_HOME nor HOME is set";
        return false;
    }
    if (!start) {
        if (std::remove(path.c_str()) == 0 || errno == ENOENT)
            return true;
        error = "cannot remove " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string entry = autostart_entry(exePath);
    if (entry.empty()) {
        error = "the program's path cannot be written in an autostart entry";
        return false;
    }
    const std::filesystem::path place(path);
    if (!replace_whole_file(place.parent_path().string(), place.filename().string(), entry)) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
