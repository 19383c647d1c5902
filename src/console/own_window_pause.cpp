#include "console/own_window_pause.h"

#include <cstdio>

#include "platform/console_window.h"

void pause_in_own_window()
{
    if (!console_window_is_own())
        return;
    std::fputs("Press Enter to close\n", stderr);
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
    }
}
