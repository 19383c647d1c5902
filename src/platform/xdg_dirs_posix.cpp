#include "platform/xdg_dirs.h"

#include <cstdlib>

std::string xdg_base_dir(const char* variable, const char* belowHome)
{
    const char* named = std::getenv(variable);
    if (named && named[0] == '/')
        return named;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + belowHome;
    return "";
}
