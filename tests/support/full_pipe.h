#pragma once

namespace testsupport {

// A pipe that is full and never read, as a terminal stopped with Ctrl-S or
// a paused pager: whoever writes into its write end waits for good. Hand
// write_end() to a program as its standard output or error.
class FullPipe {
public:
    FullPipe();
    ~FullPipe();
    FullPipe(const FullPipe&) = delete;
    FullPipe& operator=(const FullPipe&) = delete;

    int write_end() const { return writeEnd_; }

private:
    int readEnd_ = -1;
    int writeEnd_ = -1;
};

} // namespace testsupport
