#include "platform/console.h"

#include <cstdio>
#include <cstdlib>

#include <io.h>

bool stdout_is_terminal()
{
    return _isatty(_fileno(stdout)) != 0;
}

void console_clear_screen()
{
    [[maybe_unused]] int ignored = std::system("cls");
}

void write_stdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void write_stderr_raw(const char* text, std::size_t size)
{
    [[maybe_unused]] auto written = _write(2, text, static_cast<unsigned>(size));
}
