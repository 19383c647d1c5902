#pragma once

// The console as the platform offers it (console_posix.cpp, console_win.cpp).
// The writes may block for as long as the stream's reader does not read, so
// while the bridge runs only the console writer's threads
// (console/console_writer.h) call them; a one-shot command (--check,
// --history, --pause) and a failed start write directly.

#include <string>

enum class StandardStream { output, error };

// True when standard output is a terminal (not a pipe, file or journal).
bool stdout_is_terminal();

// True when standard output and standard error lead to the same place (one
// terminal, one file), where what goes to each must be written in order.
bool standard_streams_share_target();

// Clears the console window and writes `frame` from its top, as
// write_standard_stream writes to standard output. Its result is ignored.
void console_draw_frame(const std::string& frame);

// Writes all of `text` (UTF-8, lines ended by "\n") to `stream`. A Windows
// console gets it as UTF-16 through the console itself, whatever its code
// page; a pipe or file gets the UTF-8 bytes, on Windows with "\r\n" line
// ends. Gives up when the stream fails (its reader has gone): false then.
bool write_standard_stream(StandardStream stream, const std::string& text);
