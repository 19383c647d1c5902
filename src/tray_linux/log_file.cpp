#include "tray_linux/log_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "core/terminal_text.h"
#include "platform/state_dir.h"

namespace {

std::string local_time_stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S ", &local);
    return stamp;
}

} // namespace

std::string default_log_path()
{
    const std::string directory = state_directory();
    return directory.empty() ? "" : directory + "/orvantel-tray.log";
}

LogFile::LogFile(std::string path, std::uint64_t capBytes)
    : path_(std::move(path)), capBytes_(capBytes)
{
}

LogFile::~LogFile()
{
    if (fd_ >= 0)
        close(fd_);
}

bool LogFile::open(std::string& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::error_code made;
    const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
    std::filesystem::create_directories(folder, made);
    if (made) {
        error = made.message();
        return false;
    }
    if (!open_locked(error))
        return false;
    // A log that a run before this one left full starts afresh.
    if (size_ >= capBytes_)
        rotate_locked();
    return fd_ >= 0;
}

bool LogFile::open_locked(std::string& error)
{
    // O_NONBLOCK: a FIFO put in the log's place must not hold the program.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        error = std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = "not a regular file";
        close(fd_);
        fd_ = -1;
        return false;
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
    return true;
}

void LogFile::rotate_locked()
{
    close(fd_);
    fd_ = -1;
    const std::string older = path_ + ".1";
    // When the rename fails the file is emptied instead: the cap holds all
    // the same, at the cost of the lines kept.
    if (std::rename(path_.c_str(), older.c_str()) != 0)
        truncate(path_.c_str(), 0);
    std::string error;
    open_locked(error);
}

void LogFile::message(const std::string& line)
{
    // terminal_safe: a value from the configuration or the network could
    // otherwise start a line of its own or carry control bytes.
    const std::string text = local_time_stamp() + terminal_safe(line) + "\n";
    std::lock_guard<std::mutex> lock(mutex_);
    if (fd_ >= 0 && size_ > 0 && size_ + text.size() > capBytes_)
        rotate_locked();
    if (fd_ < 0)
        return;
    const ssize_t written = write(fd_, text.data(), text.size());
    if (written > 0)
        size_ += static_cast<std::uint64_t>(written);
}
