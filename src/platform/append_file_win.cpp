#include "platform/append_file.h"

#include <cstdio>
#include <ctime>

#include <windows.h>

#include "base/wide_text.h"

const char* const kTextLineEnd = "\r\n";
const char* const kTextFileStart = "\xEF\xBB\xBF";

namespace {

HANDLE handle_of(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

bool AppendFile::open(const std::string& path, bool emptied, std::string& error)
{
    close();
    const HANDLE file = CreateFileW(wide_from_utf8(path).c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    emptied ? CREATE_ALWAYS : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = "error " + std::to_string(GetLastError());
        return false;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    handle_ = reinterpret_cast<std::intptr_t>(file);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

void AppendFile::write(const std::string& bytes)
{
    DWORD written = 0;
    if (is_open() && WriteFile(handle_of(handle_), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
        size_ += written;
}

bool AppendFile::sync()
{
    return is_open() && FlushFileBuffers(handle_of(handle_)) != 0;
}

void AppendFile::close()
{
    if (is_open())
        CloseHandle(handle_of(handle_));
    handle_ = kClosed;
    size_ = 0;
}

bool rename_replacing(const std::string& path, const std::string& replaced)
{
    return MoveFileExW(wide_from_utf8(path).c_str(), wide_from_utf8(replaced).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

std::string local_time_stamp()
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u ", now.wYear, now.wMonth, now.wDay,
                  now.wHour, now.wMinute, now.wSecond);
    return stamp;
}

std::string local_minute_text(std::int64_t seconds)
{
    const __time64_t when = seconds;
    std::tm local{};
    char text[32];
    if (_localtime64_s(&local, &when) != 0 || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local) == 0)
        return "?";
    return text;
}
