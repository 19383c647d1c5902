#include "platform/files.h"

#include <windows.h>

#include "base/wide_text.h"

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

} // namespace

bool is_regular_file(const std::string& path)
{
    // A link answers with attributes of its own: one that leads nowhere
    // passes here and fails in read_regular_file.
    const DWORD attributes = GetFileAttributesW(wide_from_utf8(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)
        && !(attributes & FILE_ATTRIBUTE_DEVICE);
}

std::optional<std::string> read_regular_file(const std::string& path)
{
    // Without FILE_FLAG_BACKUP_SEMANTICS a directory cannot be opened; a
    // pipe or a device can, and is told apart by its type.
    const HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> content;
    if (GetFileType(file) == FILE_TYPE_DISK) {
        std::string bytes;
        char buffer[4096];
        DWORD read = 0;
        BOOL ok;
        while ((ok = ReadFile(file, buffer, sizeof buffer, &read, nullptr)) && read > 0)
            bytes.append(buffer, read);
        if (ok)
            content = std::move(bytes);
    }
    CloseHandle(file);
    return content;
}

bool make_directories(const std::string& path)
{
    // Each directory from the one below the drive's root ("C:\") down;
    // creating one that exists fails harmlessly.
    const std::wstring wide = wide_from_utf8(path);
    for (std::size_t at = wide.find_first_of(L"\\/", 3);; at = wide.find_first_of(L"\\/", at + 1)) {
        CreateDirectoryW(wide.substr(0, at).c_str(), nullptr);
        if (at == std::wstring::npos)
            break;
    }
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
