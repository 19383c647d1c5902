#include "platform/executable_dir.h"

#include <vector>

#include <windows.h>

std::string executable_dir()
{
    // GetModuleFileNameA cuts the path to fit and says so only by filling
    // the buffer, so the buffer grows until the path fits.
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            const std::string exe(path.data(), length);
            const auto slash = exe.find_last_of("\\/");
            return slash == std::string::npos ? std::string() : exe.substr(0, slash);
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}
