#include "platform/instance_lock.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>
#include <sddl.h>

namespace {

// The record's section: two short lines and a NUL.
constexpr DWORD kRecordBytes = 128;

// The user's security id as text ("S-1-5-21-…"), or empty.
std::wstring user_sid()
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    std::wstring sid;
    LPWSTR text = nullptr;
    if (size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)
        && ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) {
        sid = text;
        LocalFree(text);
    }
    CloseHandle(token);
    return sid;
}

// The holder's record, read from its section; nothing when there is none.
std::optional<InstanceHolder> read_record(const std::wstring& name)
{
    const HANDLE section = OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str());
    if (!section)
        return std::nullopt;
    std::optional<InstanceHolder> holder;
    if (const void* view = MapViewOfFile(section, FILE_MAP_READ, 0, 0, kRecordBytes)) {
        const char* text = static_cast<const char*>(view);
        holder = read_instance_record(std::string(text, strnlen(text, kRecordBytes)));
        UnmapViewOfFile(view);
    }
    CloseHandle(section);
    return holder;
}

} // namespace

InstanceLock::InstanceLock(const std::string& program)
{
    const std::wstring sid = user_sid();
    // Without a security id, the session's namespace is the next best.
    const std::wstring name = sid.empty() ? L"Local\\Orvantel.Instance" : L"Global\\Orvantel.Instance." + sid;
    // A section in the global namespace needs a privilege users lack: the
    // record lives in the session's.
    const std::wstring recordName = L"Local\\Orvantel.Instance.Record" + (sid.empty() ? L"" : L"." + sid);
    const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    // ERROR_ALREADY_EXISTS comes with a handle to the first one's mutex,
    // let go at once so that it ends with its holder; ERROR_ACCESS_DENIED
    // without one, when the first runs with other rights.
    if (error == ERROR_ALREADY_EXISTS || (!mutex && error == ERROR_ACCESS_DENIED)) {
        if (mutex)
            CloseHandle(mutex);
        state_ = State::kAnotherRuns;
        holder_ = read_record(recordName);
        return;
    }
    if (!mutex) {
        reason_ = "cannot make the mutex (error " + std::to_string(error) + ")";
        return;
    }
    mutex_ = mutex;
    state_ = State::kFirst;
    // Best effort: without the record a second start is still refused.
    record_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kRecordBytes, recordName.c_str());
    if (!record_)
        return;
    if (void* view = MapViewOfFile(record_, FILE_MAP_WRITE, 0, 0, kRecordBytes)) {
        const std::string record = instance_record({program, GetCurrentProcessId()});
        std::memcpy(view, record.c_str(), std::min<std::size_t>(record.size() + 1, kRecordBytes));
        UnmapViewOfFile(view);
    }
}

InstanceLock::~InstanceLock()
{
    if (record_)
        CloseHandle(record_);
    if (mutex_)
        CloseHandle(mutex_);
}
