#include "console/startup_failure.h"

#include <cstdio>

#include "console/own_window_pause.h"

int fail_start(const std::vector<std::string>& lines)
{
    for (const std::string& line : lines)
        std::fprintf(stderr, "%s\n", line.c_str());
    pause_in_own_window();
    return 1;
}
