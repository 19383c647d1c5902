#include "platform/state_dir.h"

#include <windows.h>
#include <shlobj.h>

#include "base/wide_text.h"
#include "platform/files.h"

std::string state_directory()
{
    // The known folder, where the log is too; the LOCALAPPDATA variable is
    // a copy of it that a parent process may have changed or left out.
    PWSTR folder = nullptr;
    std::string directory;
    if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) == S_OK)
        directory = utf8_from_wide(folder) + "\\Orvantel";
    CoTaskMemFree(folder);
    return directory;
}

std::string why_no_state_directory()
{
    return state_directory().empty() ? "Windows cannot say where the local application data is" : "";
}

std::string state_file_path(const std::string& directory, const std::string& name)
{
    return directory + "\\" + name;
}

std::optional<std::string> read_state_file(const std::string& directory, const std::string& name,
                                           std::size_t maxBytes)
{
    const std::wstring path = wide_from_utf8(state_file_path(directory, name));
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::optional<std::string> text;
    LARGE_INTEGER size{};
    if (GetFileType(file) == FILE_TYPE_DISK && GetFileSizeEx(file, &size) && size.QuadPart >= 0
        && static_cast<unsigned long long>(size.QuadPart) <= maxBytes) {
        std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
        DWORD read = 0;
        if (ReadFile(file, content.data(), static_cast<DWORD>(content.size()), &read, nullptr)) {
            content.resize(read);
            text = content;
        }
    }
    CloseHandle(file);
    return text;
}

bool replace_whole_file(const std::string& directory, const std::string& name, const std::string& text)
{
    if (directory.empty() || !make_directories(directory))
        return false;
    const std::wstring path = wide_from_utf8(state_file_path(directory, name));
    const std::wstring temporary = path + L".new";
    const HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)
        && written == text.size();
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}
