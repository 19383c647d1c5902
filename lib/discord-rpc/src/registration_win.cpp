// Registration on Windows: a URL protocol in the user's registry.
#include "registration.h"

#include <windows.h>

#include <string>
#include <vector>

namespace discord_ipc {

namespace {

bool set_value(HKEY root, const std::wstring& subKey, const wchar_t* name, const std::wstring& value)
{
    HKEY key;
    if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const LONG result = RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return result == ERROR_SUCCESS;
}

} // namespace

// A few registry writes: quick, so a stop request is not looked at.
Registration register_launch_handler(const std::string& applicationId, const StopSignal& /*stop*/)
{
    if (!is_registrable_id(applicationId))
        return Registration::Failed;
    std::vector<wchar_t> path(32768);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0 || length >= path.size())
        return Registration::Failed;
    const std::wstring program(path.data(), length);
    // The id holds only digits, so it converts to UTF-16 byte by byte.
    const std::wstring id(applicationId.begin(), applicationId.end());
    const std::wstring base = L"Software\\Classes\\discord-" + id;

    const bool recorded = set_value(HKEY_CURRENT_USER, base, nullptr, L"URL:Run game " + id + L" protocol")
        && set_value(HKEY_CURRENT_USER, base, L"URL Protocol", L"")
        && set_value(HKEY_CURRENT_USER, base + L"\\DefaultIcon", nullptr, program)
        && set_value(HKEY_CURRENT_USER, base + L"\\shell\\open\\command", nullptr, L"\"" + program + L"\"");
    return recorded ? Registration::Registered : Registration::Failed;
}

} // namespace discord_ipc
