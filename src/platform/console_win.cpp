#include "platform/console.h"

#include <cstdio>

#include <io.h>
#include <windows.h>

namespace {

HANDLE console_output()
{
    return GetStdHandle(STD_OUTPUT_HANDLE);
}

} // namespace

bool stdout_is_terminal()
{
    // A console answers GetConsoleMode; a pipe, a file and NUL do not.
    DWORD mode = 0;
    return GetConsoleMode(console_output(), &mode) != 0;
}

void console_clear_screen()
{
    // The whole screen buffer, scrollback included, becomes blanks in the
    // current colours, and the cursor goes home.
    const HANDLE console = console_output();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!GetConsoleScreenBufferInfo(console, &info))
        return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    const COORD home{0, 0};
    DWORD written = 0;
    FillConsoleOutputCharacterW(console, L' ', cells, home, &written);
    FillConsoleOutputAttribute(console, info.wAttributes, cells, home, &written);
    SetConsoleCursorPosition(console, home);
}

void write_stdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

void write_stderr_raw(const char* text, std::size_t size)
{
    // Nothing sensible is left to do when standard error is gone.
    [[maybe_unused]] auto written = _write(2, text, static_cast<unsigned>(size));
}
