#include "platform/console_window.h"

#include <windows.h>

bool console_window_is_own()
{
    // Room for two: a second process is all it takes to share the window.
    // The count is that of all attached processes, 0 without a console.
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}
