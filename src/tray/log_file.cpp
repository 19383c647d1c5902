#include "tray/log_file.h"

#include <cstdio>

#include "base/wide_text.h"
#include "core/terminal_text.h"
#include "platform/files.h"
#include "platform/state_dir.h"

namespace {

std::wstring folder_of(const std::wstring& path)
{
    const auto slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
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

} // namespace

std::wstring default_log_path()
{
    const std::string folder = state_directory();
    return folder.empty() ? std::wstring() : wide_from_utf8(folder + "\\orvantel.log");
}

LogFile::LogFile(std::wstring path, std::uint64_t capBytes)
    : path_(std::move(path)), capBytes_(capBytes)
{
}

LogFile::~LogFile()
{
    if (file_ != INVALID_HANDLE_VALUE)
        CloseHandle(file_);
}

bool LogFile::open(DWORD& error)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (!make_directories(utf8_from_wide(folder_of(path_)))) {
        error = GetLastError();
        return false;
    }
    if (!open_locked(OPEN_ALWAYS, error))
        return false;
    // A log that a run before this one left full starts afresh.
    if (size_ >= capBytes_)
        rotate_locked();
    return file_ != INVALID_HANDLE_VALUE;
}

bool LogFile::open_locked(DWORD disposition, DWORD& error)
{
    // Shared for reading (an editor showing the log) and for deleting and
    // renaming, so an editor never keeps the next rotation from working.
    file_ = CreateFileW(path_.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                        nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        error = GetLastError();
        return false;
    }
    LARGE_INTEGER size{};
    GetFileSizeEx(file_, &size);
    size_ = static_cast<std::uint64_t>(size.QuadPart);
    return true;
}

void LogFile::rotate_locked()
{
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    const std::wstring older = path_ + L".1";
    DWORD error = 0;
    if (MoveFileExW(path_.c_str(), older.c_str(), MOVEFILE_REPLACE_EXISTING)) {
        open_locked(OPEN_ALWAYS, error);
        return;
    }
    // The older file cannot be replaced (another program holds it without
    // sharing): the cap holds all the same, at the cost of the lines kept.
    open_locked(CREATE_ALWAYS, error);
}

void LogFile::message(const std::string& line)
{
    // terminal_safe: a value from the configuration or the network could
    // otherwise start a line of its own or carry control bytes.
    const std::string text = local_time_stamp() + terminal_safe(line) + "\r\n";
    std::lock_guard<std::mutex> lock(mutex_);
    if (file_ != INVALID_HANDLE_VALUE && size_ > 0 && size_ + text.size() > capBytes_)
        rotate_locked();
    if (file_ == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    if (WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr))
        size_ += written;
}
