#include "platform/standard_streams.h"

#include <windows.h>

// Windows gives sockets, pipes and events handles of their own, never the
// C runtime's stream numbers, and a write to a pipe without reader fails
// without a signal. What is left is the console's code page: the frames
// are UTF-8 (titles from the handheld, checked by terminal_safe), which a
// console in its OEM code page would show as other characters.
bool prepare_standard_streams()
{
    SetConsoleOutputCP(CP_UTF8);
    return true;
}

// Writes to a pipe whose reader has gone just fail; the program runs on.
bool stdout_reader_gone()
{
    return false;
}
