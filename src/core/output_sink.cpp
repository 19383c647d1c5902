#include "core/output_sink.h"

#include <atomic>

namespace {

// Set once by the root before other threads exist; atomic so a late
// install is still seen whole.
std::atomic<OutputSink*> installed{nullptr};

} // namespace

void install_output_sink(OutputSink* sink)
{
    installed.store(sink);
}

void post_message(const std::string& line)
{
    if (OutputSink* sink = installed.load())
        sink->message(line);
}
