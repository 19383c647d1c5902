#pragma once

// The console front end's output: status frames and "Client disconnected"
// on standard output, the program's messages on standard error, each written
// by a console writer (console_writer.h) so that nobody who posts waits for
// a reader. When both streams lead to one place (a terminal) one writer
// carries both, in the order posted; otherwise each stream has a writer of
// its own, and a stalled standard output does not keep the messages from
// standard error.

#include <chrono>
#include <memory>
#include <string>

#include "console/console_writer.h"
#include "core/output_sink.h"

class ConsoleOutput : public OutputSink {
public:
    ConsoleOutput();
    // finish(ConsoleWriter::kDefaultGrace) unless finish has run.
    ~ConsoleOutput() override;
    ConsoleOutput(const ConsoleOutput&) = delete;
    ConsoleOutput& operator=(const ConsoleOutput&) = delete;

    // Writes `line` to standard error. Any thread.
    void message(const std::string& line) override;

    // Shows `frame` (off a terminal only when it differs from the last
    // one, see ConsoleWriter). From one thread (the status loop).
    void show_frame(const std::string& frame);

    // Writes `line` to standard output, after the frame shown before it
    // (or in that frame's place, should a newer one replace it).
    void output_line(const std::string& line);

    // Writes what waits, giving the writers `grace` together, and ends them.
    // False when a stream was still stuck at its end (see
    // ConsoleWriter::finish). Nothing is written after it.
    bool finish(std::chrono::milliseconds grace);

private:
    ConsoleWriter output_;
    std::unique_ptr<ConsoleWriter> errors_; // null: output_ writes the messages too
};
