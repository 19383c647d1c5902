#pragma once

// Windows' wide strings (UTF-16 in wchar_t) and the program's UTF-8: every
// path and text handed to or taken from a W function of the Windows API
// passes through these, so nothing goes through the ANSI code page, which
// cannot hold most names (a folder named 日本, a user named Łukasz).
// Windows files only.

#include <string>
#include <string_view>

#include "base/utf16.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide strings are UTF-16 only on Windows");

inline std::wstring wide_from_utf8(std::string_view utf8)
{
    const std::u16string units = utf16_from_utf8(utf8);
    return std::wstring(units.begin(), units.end());
}

inline std::string utf8_from_wide(std::wstring_view wide)
{
    return utf8_from_utf16(std::u16string(wide.begin(), wide.end()));
}
