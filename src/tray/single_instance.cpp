#include "tray/single_instance.h"

#include <string>
#include <vector>

#include <sddl.h>

namespace {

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

} // namespace

SingleInstance::SingleInstance()
{
    const std::wstring sid = user_sid();
    // Without a security id, the session's namespace is the next best.
    const std::wstring name = sid.empty() ? L"Local\\Orvantel.Background" : L"Global\\Orvantel.Background." + sid;
    mutex_ = CreateMutexW(nullptr, FALSE, name.c_str());
    const DWORD error = GetLastError();
    // ERROR_ALREADY_EXISTS comes with a handle to the first one's mutex;
    // ERROR_ACCESS_DENIED without one, when the first runs with other rights.
    anotherRuns_ = error == ERROR_ALREADY_EXISTS || (!mutex_ && error == ERROR_ACCESS_DENIED);
}

SingleInstance::~SingleInstance()
{
    if (mutex_)
        CloseHandle(mutex_);
}
