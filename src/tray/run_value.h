#pragma once

// "Start with Windows": the value kRunValueName under the user's
// HKCU\Software\Microsoft\Windows\CurrentVersion\Run, holding the quoted
// path of the program. Windows starts what it names at each login of this
// user; no administrator rights are needed.

#include <string>

#include <windows.h>

constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const wchar_t* kRunValueName = L"Orvantel";

// True when the value exists and names `exePath` (quoted or not, in any
// letter case, as Windows compares paths). A value that names another copy
// of the program does not count.
bool starts_with_windows(const std::wstring& exePath);

// Writes the value with `exePath` in quotes, or removes it; removing a
// value that is not there succeeds. ERROR_SUCCESS or the system's error code.
LONG set_start_with_windows(const std::wstring& exePath, bool start);
