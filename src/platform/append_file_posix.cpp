#include "platform/append_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

const char* const kTextLineEnd = "\n";
const char* const kTextFileStart = "";

bool AppendFile::open(const std::string& path, bool emptied, std::string& error)
{
    close();
    // O_NONBLOCK: a FIFO put in the file's place must not hold the program.
    const int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (emptied ? O_TRUNC : 0);
    const int fd = ::open(path.c_str(), flags, 0600);
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        ::close(fd);
        return false;
    }
    handle_ = fd;
    size_ = static_cast<std::uint64_t>(status.st_size);
    return true;
}

void AppendFile::write(const std::string& bytes)
{
    if (!is_open())
        return;
    const ssize_t written = ::write(static_cast<int>(handle_), bytes.data(), bytes.size());
    if (written > 0)
        size_ += static_cast<std::uint64_t>(written);
}

bool AppendFile::sync()
{
    return is_open() && fsync(static_cast<int>(handle_)) == 0;
}

void AppendFile::close()
{
    if (is_open())
        ::close(static_cast<int>(handle_));
    handle_ = kClosed;
    size_ = 0;
}

bool rename_replacing(const std::string& path, const std::string& replaced)
{
    return std::rename(path.c_str(), replaced.c_str()) == 0;
}

std::string local_time_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    return stamp;
}

std::string local_minute_text(std::int64_t seconds)
{
    const std::time_t when = static_cast<std::time_t>(seconds);
    std::tm local{};
    char text[32];
    if (!localtime_r(&when, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return "?";
    return text;
}
