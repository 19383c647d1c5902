#include "platform/executable_dir.h"

#include <windows.h>

#include <vector>

std::string executable_dir()
{
    std::vector<char> path(MAX_PATH);
    for (;;) {
        const DWORD size = GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0)
            return {};
        // A full buffer means the name was cut.
        if (size < path.size()) {
            const std::string file(path.data(), size);
            const std::size_t separator = file.find_last_of("\\/");
            return separator == std::string::npos ? std::string() : file.substr(0, separator);
        }
        path.resize(path.size() * 2);
    }
}
