#include "platform/standard_streams.h"

// Windows gives sockets, pipes and events handles of their own, never the
// C runtime's stream numbers, and a write to a pipe without reader fails
// without a signal; a console is written in UTF-16 (console_win.cpp), so
// its code page does not matter. Nothing to prepare.
bool prepare_standard_streams()
{
    return true;
}
