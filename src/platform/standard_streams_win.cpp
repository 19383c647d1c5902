#include "platform/standard_streams.h"

#include <cstdlib>

#include <windows.h>

namespace {

UINT consoleCodePage = 0; // the console's own, given back at exit

void restore_console_code_page()
{
    SetConsoleOutputCP(consoleCodePage);
}

} // namespace

// Windows gives sockets, pipes and events handles of their own, never the
// C runtime's stream numbers, and a write to a pipe without reader fails
// without a signal. What is left is the console's code page: the frames
// are UTF-8 (titles from the handheld, checked by terminal_safe), which a
// console in its OEM code page would show as other characters. The console
// may be the user's command prompt, so its code page is given back at exit.
bool prepare_standard_streams()
{
    const UINT current = GetConsoleOutputCP();
    if (current != 0 && current != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
        consoleCodePage = current;
        std::atexit(restore_console_code_page);
    }
    return true;
}

// Writes to a pipe whose reader has gone just fail; the program runs on.
bool stdout_reader_gone()
{
    return false;
}
