#include "tray_linux/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

InstanceLock::InstanceLock()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/') {
        reason_ = "XDG_RUNTIME_DIR is not set";
        return;
    }
    const std::string path = std::string(runtime) + "/orvantel-tray.lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd_ < 0) {
        reason_ = "cannot open " + path + ": " + std::strerror(errno);
        return;
    }
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0)
        state_ = State::kFirst;
    else if (errno == EWOULDBLOCK)
        state_ = State::kAnotherRuns;
    else
        reason_ = "cannot lock " + path + ": " + std::strerror(errno);
}

InstanceLock::~InstanceLock()
{
    if (fd_ >= 0)
        close(fd_);
}
