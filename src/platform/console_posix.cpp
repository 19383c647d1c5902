#include "platform/console.h"

#include <cerrno>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

bool stdout_is_terminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

bool standard_streams_share_target()
{
    struct stat output {};
    struct stat error {};
    return fstat(STDOUT_FILENO, &output) == 0 && fstat(STDERR_FILENO, &error) == 0
        && output.st_dev == error.st_dev && output.st_ino == error.st_ino;
}

void console_draw_frame(const std::string& frame)
{
    // Home, clear the screen, clear the scrollback, then the frame: one
    // write, so that the terminal takes it in one piece.
    write_standard_stream(StandardStream::output, "\x1b[H\x1b[2J\x1b[3J" + frame);
}

bool write_standard_stream(StandardStream stream, const std::string& text)
{
    const int fd = stream == StandardStream::output ? STDOUT_FILENO : STDERR_FILENO;
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written > 0) {
            done += static_cast<std::size_t>(written);
        } else if (written < 0 && errno == EAGAIN) {
            // A stream inherited in non-blocking mode: wait until it takes more.
            pollfd ready{fd, POLLOUT, 0};
            poll(&ready, 1, -1);
        } else if (written == 0 || errno != EINTR) {
            return false;
        }
    }
    return true;
}
