#pragma once

// How the background program's hidden window is found and told what to do:
// its class name, and the WM_COMMAND identifiers of its menu's items. Other
// programs (an installer, a test) send the same messages the menu does.

#include <windows.h>

constexpr const wchar_t* kTrayWindowClass = L"OrvantelBackgroundWindow";

enum TrayCommand : WORD {
    kCommandOpenLog = 101,
    kCommandStartWithWindows = 102,
    kCommandQuit = 103,
};
