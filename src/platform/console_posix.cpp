#include "platform/console.h"

#include <cstdio>

#include <unistd.h>

bool stdout_is_terminal()
{
    return isatty(STDOUT_FILENO) == 1;
}

void console_clear_screen()
{
    // Home, clear the screen, clear the scrollback.
    write_stdout("\x1b[H\x1b[2J\x1b[3J");
}

void write_stdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void write_stderr_raw(const char* text, std::size_t size)
{
    // Nothing sensible is left to do when standard error is gone.
    [[maybe_unused]] auto written = ::write(STDERR_FILENO, text, size);
}
