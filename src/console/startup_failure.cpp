#include "console/startup_failure.h"

#include "console/own_window_pause.h"
#include "platform/console.h"

int fail_start(const std::vector<std::string>& lines)
{
    // Through the console itself, as every other message: a Windows console
    // would show UTF-8 bytes (a folder's name) in its code page.
    for (const std::string& line : lines)
        write_standard_stream(StandardStream::error, line + "\n");
    pause_in_own_window();
    return 1;
}
