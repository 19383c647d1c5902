#include "platform/state_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/xdg_dirs.h"

namespace {

bool write_all(int fd, const std::string& text)
{
    std::size_t written = 0;
    while (written < text.size()) {
        const ssize_t n = write(fd, text.data() + written, text.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

std::string state_directory()
{
    const std::string state = xdg_base_dir("XDG_STATE_HOME", "/.local/state");
    return state.empty() ? state : state + "/orvantel";
}

std::string why_no_state_directory()
{
    if (!state_directory().empty())
        return "";
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        return "HOME is not set";
    if (home[0] != '/')
        return "HOME=" + std::string(home) + " is not an absolute path";
    return "";
}

std::string state_file_path(const std::string& directory, const std::string& name)
{
    return directory + "/" + name;
}

std::optional<std::string> read_state_file(const std::string& directory, const std::string& name,
                                           std::size_t maxBytes)
{
    // O_NONBLOCK: a FIFO in its place must not hold the thread.
    const int fd = open(state_file_path(directory, name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<std::string> text;
    if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && static_cast<std::size_t>(status.st_size) <= maxBytes) {
        std::string content(static_cast<std::size_t>(status.st_size), '\0');
        const ssize_t n = read(fd, content.data(), content.size());
        if (n >= 0) {
            content.resize(static_cast<std::size_t>(n));
            text = content;
        }
    }
    close(fd);
    return text;
}

bool replace_whole_file(const std::string& directory, const std::string& name, const std::string& text)
{
    if (!make_directories(directory))
        return false;
    const std::string path = state_file_path(directory, name);
    const std::string temporary = path + ".new";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    const bool written = write_all(fd, text);
    if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
        unlink(temporary.c_str());
        return false;
    }
    return true;
}
