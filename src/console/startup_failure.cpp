#include "console/startup_failure.h"

#include <cstdio>

#include "platform/console_window.h"

int fail_start(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    if (console_window_is_own()) {
        std::fputs("Press Enter to close\n", stderr);
        for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar()) {
        }
    }
    return 1;
}
