#include "platform/executable_dir.h"

#include <unistd.h>

#include <vector>

std::string executable_path()
{
    // /proc/self/exe names the file itself, links resolved.
    std::vector<char> path(256);
    for (;;) {
        const ssize_t size = readlink("/proc/self/exe", path.data(), path.size());
        if (size < 0)
            return {};
        if (static_cast<std::size_t>(size) < path.size())
            return std::string(path.data(), static_cast<std::size_t>(size));
        path.resize(path.size() * 2);
    }
}

std::string executable_dir()
{
    const std::string file = executable_path();
    const std::size_t slash = file.rfind('/');
    return slash == std::string::npos ? std::string() : file.substr(0, slash == 0 ? 1 : slash);
}
