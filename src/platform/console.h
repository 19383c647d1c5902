#pragma once

// The console as the platform offers it (console_posix.cpp, console_win.cpp).

#include <cstddef>
#include <string>

// True when standard output is a terminal (not a pipe, file or journal).
bool stdout_is_terminal();

// Clears the console window so the next frame starts on an empty screen.
// Its result is ignored.
void console_clear_screen();

// Writes `text` to standard output and flushes it.
void write_stdout(const std::string& text);

// Writes `size` bytes to standard error with one unbuffered system call,
// safe from a signal handler. Nothing is reported when it fails.
void write_stderr_raw(const char* text, std::size_t size);
