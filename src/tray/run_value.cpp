#include "tray/run_value.h"

#include <vector>

namespace {

std::wstring quoted(const std::wstring& path)
{
    return L"\"" + path + L"\"";
}

} // namespace

bool starts_with_windows(const std::wstring& exePath)
{
    // Room for the longest path Windows has, with quotes. RRF_RT_REG_SZ
    // takes a REG_EXPAND_SZ value too, expanded.
    std::vector<wchar_t> value(32770);
    DWORD size = static_cast<DWORD>(value.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, RRF_RT_REG_SZ, nullptr,
                     value.data(), &size)
        != ERROR_SUCCESS)
        return false;
    std::wstring named(value.data());
    if (named.size() >= 2 && named.front() == L'"' && named.back() == L'"')
        named = named.substr(1, named.size() - 2);
    return CompareStringOrdinal(named.c_str(), -1, exePath.c_str(), -1, TRUE) == CSTR_EQUAL;
}

LONG set_start_with_windows(const std::wstring& exePath, bool start)
{
    if (!start) {
        const LONG result = RegDeleteKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName);
        return result == ERROR_FILE_NOT_FOUND ? ERROR_SUCCESS : result;
    }
    const std::wstring data = quoted(exePath);
    return RegSetKeyValueW(HKEY_CURRENT_USER, kRunKey, kRunValueName, REG_SZ, data.c_str(),
                           static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)));
}
