// Registration on Linux and other desktops that follow the XDG specs.
#include "registration.h"
#include "registration_linux.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace discord_ipc {

// The library stands apart from the program that uses it and shares no code
// with it, so it keeps small copies of its own of what that program's
// platform layer also does: the XDG folder rule, making folders, writing a
// file whole (here with fsync: a launch handler must survive a crash), and
// starting a helper; desktop_exec_argument quotes an Exec argument its own way.
namespace {

constexpr auto kHelperTimeLimit = std::chrono::seconds(5);
// How often a running helper is checked for having ended.
constexpr auto kHelperCheckInterval = std::chrono::milliseconds(10);

std::optional<std::string> program_path()
{
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size())
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// $XDG_DATA_HOME/applications, or ~/.local/share/applications when
// XDG_DATA_HOME is unset, empty or relative (the XDG rule).
std::optional<std::string> applications_dir()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome && dataHome[0] == '/')
        return std::string(dataHome) + "/applications";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/applications";
    return std::nullopt;
}

bool make_dirs(const std::string& path)
{
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Writes a temporary file beside `path` and renames it over `path`, so that
// a reader never sees half a file.
bool write_atomically(const std::string& path, const std::string& text)
{
    std::string temporary = path + ".XXXXXX";
    const int fd = mkstemp(temporary.data());
    if (fd < 0)
        return false;
    bool ok = fchmod(fd, 0644) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t written = write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR)
            continue;
        ok = written > 0;
        if (ok)
            done += static_cast<std::size_t>(written);
    }
    ok = fsync(fd) == 0 && ok;
    ok = close(fd) == 0 && ok;
    ok = ok && rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok)
        unlink(temporary.c_str());
    return ok;
}

// Runs `argv` (searched in PATH, no shell) with its standard streams on
// /dev/null; false when it could not be started (not installed, say), true
// once it has ended or been killed. The helper gets a process group of its
// own, so that a helper that outlasts the limit, or is still running when a
// stop is requested, is killed together with whatever it started; it is
// always reaped before this returns.
bool run_helper(const std::vector<std::string>& argv, const StopSignal& stop)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    for (int fd : {0, 1, 2})
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // The caller may block or ignore signals for its own reasons (a thread
    // that takes the stop signals, SIGPIPE turned into EPIPE): the helper
    // starts with none blocked and these at their defaults.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGINT, SIGTERM, SIGPIPE})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(&attributes, 0);
    pid_t child;
    const int failed = posix_spawnp(&child, args[0], &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return false;

    const auto deadline = std::chrono::steady_clock::now() + kHelperTimeLimit;
    int status = 0;
    while (waitpid(child, &status, WNOHANG) == 0) {
        if (stop.wait_for(kHelperCheckInterval) || std::chrono::steady_clock::now() >= deadline) {
            kill(-child, SIGKILL);
            waitpid(child, &status, 0);
            return true;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> desktop_exec_argument(const std::string& path)
{
    std::string quoted = "\"";
    for (char c : path) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return std::nullopt;
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";    // a backslash, itself escaped for the string value
        if (c == '\\')
            quoted += "\\\\\\"; // the backslash escaped, then both escaped once more
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return quoted + "\"";
}

std::string desktop_entry(const std::string& applicationId, const std::string& execArgument)
{
    return "[Desktop Entry]\n"
           "Name=Game " + applicationId + "\n"
           "Exec=" + execArgument + " %u\n"
           "Type=Application\n"
           "NoDisplay=true\n"
           "Categories=Discord;Games;\n"
           "MimeType=x-scheme-handler/discord-" + applicationId + ";\n";
}

Registration register_launch_handler(const std::string& applicationId, const StopSignal& stop)
{
    if (!is_registrable_id(applicationId))
        return Registration::Failed;
    const auto program = program_path();
    const auto dir = applications_dir();
    if (!program || !dir || !make_dirs(*dir))
        return Registration::Failed;
    const auto exec = desktop_exec_argument(*program);
    if (!exec)
        return Registration::Failed;
    const std::string fileName = "discord-" + applicationId + ".desktop";
    if (stop.requested() || !write_atomically(*dir + "/" + fileName, desktop_entry(applicationId, *exec)))
        return Registration::Failed;
    // Desktops without xdg-mime may still find the handler through the
    // desktop file, but none is told to prefer it.
    const bool ran = run_helper({"xdg-mime", "default", fileName, "x-scheme-handler/discord-" + applicationId}, stop);
    return ran ? Registration::Registered : Registration::RegisteredWithoutDefault;
}

} // namespace discord_ipc
