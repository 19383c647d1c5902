#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// A record is two short lines.
constexpr std::size_t kMaxRecordBytes = 128;

} // namespace

InstanceLock::InstanceLock(const std::string& program)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        reason_ = "XDG_RUNTIME_DIR is not set";
        return;
    }
    const std::string path = std::string(runtime) + "/orvantel.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        reason_ = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        state_ = State::kFirst;
        // Best effort: without the record a second start is still refused.
        const std::string record = instance_record({program, static_cast<unsigned long>(getpid())});
        if (ftruncate(fd_, 0) == 0)
            (void)!pwrite(fd_, record.data(), record.size(), 0);
    } else if (errno == EWOULDBLOCK) {
        state_ = State::kAnotherRuns;
        char buffer[kMaxRecordBytes];
        const ssize_t n = pread(fd_, buffer, sizeof buffer, 0);
        if (n > 0)
            holder_ = read_instance_record(std::string(buffer, static_cast<std::size_t>(n)));
    } else {
        reason_ = "cannot lock " + path + ": " + std::strerror(errno);
    }
}

InstanceLock::~InstanceLock()
{
    if (fd_ < 0)
        return;
    // The next holder writes its own record; an empty file says no one
    // holds it.
    if (state_ == State::kFirst)
        (void)!ftruncate(fd_, 0);
    close(fd_);
}
