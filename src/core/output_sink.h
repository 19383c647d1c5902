#pragma once

// Where the program's one-line messages go ("Caught signal 2, exiting
// gracefully...", "Cleaning up...", warnings, stop notices). The front end's
// root installs its sink before any other thread starts (the console writes
// to standard error, the background program to its log); every other part
// posts through post_message and never writes to a stream itself.
//
// A sink must return quickly whatever its reader does: a stalled terminal
// may not hold the thread that posts.

#include <string>

class OutputSink {
public:
    virtual ~OutputSink() = default;
    // `line` has no line end; the sink adds its own. Called from any thread.
    virtual void message(const std::string& line) = 0;
};

// Installs `sink` (not owned; it outlives every poster). nullptr drops
// messages.
void install_output_sink(OutputSink* sink);

// Hands `line` to the installed sink.
void post_message(const std::string& line);

// Messages go to `sink` while this lives.
class InstalledSink {
public:
    explicit InstalledSink(OutputSink& sink) { install_output_sink(&sink); }
    ~InstalledSink() { install_output_sink(nullptr); }
    InstalledSink(const InstalledSink&) = delete;
    InstalledSink& operator=(const InstalledSink&) = delete;
};
