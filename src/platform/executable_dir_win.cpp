#include "platform/executable_dir.h"

#include <windows.h>

#include <vector>

#include "base/wide_text.h"

std::string executable_path()
{
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD size = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (size == 0)
            return {};
        // A full buffer means the name was cut.
        if (size < path.size())
            return utf8_from_wide(std::wstring_view(path.data(), size));
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

std::string executable_dir()
{
    const std::string file = executable_path();
    const std::size_t separator = file.find_last_of("\\/");
    return separator == std::string::npos ? std::string() : file.substr(0, separator);
}
