#include "console/console_output.h"

#include <algorithm>

ConsoleOutput::ConsoleOutput()
    : output_(stdout_is_terminal())
{
    if (!standard_streams_share_target())
        errors_ = std::make_unique<ConsoleWriter>(false);
}

ConsoleOutput::~ConsoleOutput()
{
    finish(ConsoleWriter::kDefaultGrace);
}

void ConsoleOutput::message(const std::string& line)
{
    (errors_ ? *errors_ : output_).write_line(StandardStream::error, line);
}

void ConsoleOutput::show_frame(const std::string& frame)
{
    output_.show_frame(frame);
}

void ConsoleOutput::output_line(const std::string& line)
{
    output_.write_line(StandardStream::output, line);
}

bool ConsoleOutput::finish(std::chrono::milliseconds grace)
{
    const auto deadline = std::chrono::steady_clock::now() + grace;
    const auto left = [deadline] {
        return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()),
                        std::chrono::milliseconds(0));
    };
    // Messages first: they are what a stalled standard output would hold up.
    const bool errorsDone = !errors_ || errors_->finish(left());
    const bool outputDone = output_.finish(left());
    return errorsDone && outputDone;
}
