#include "support/full_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace testsupport {

FullPipe::FullPipe()
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    readEnd_ = fds[0];
    writeEnd_ = fds[1];
    fcntl(writeEnd_, F_SETPIPE_SZ, 4096);
    const int flags = fcntl(writeEnd_, F_GETFL);
    fcntl(writeEnd_, F_SETFL, flags | O_NONBLOCK);
    const std::string block(4096, 'x');
    while (write(writeEnd_, block.data(), block.size()) > 0) {
    }
    fcntl(writeEnd_, F_SETFL, flags);
}

FullPipe::~FullPipe()
{
    close(readEnd_);
    close(writeEnd_);
}

} // namespace testsupport
