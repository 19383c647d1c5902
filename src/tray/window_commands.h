#pragma once

// How the background program's hidden window is found and told what to do:
// its class name, the message its notification-area icon sends it, and the
// WM_COMMAND identifiers of its menu's items. Other programs (an installer,
// a test) send the same messages the icon and the menu do.

#include <windows.h>

constexpr const wchar_t* kTrayWindowClass = L"OrvantelBackgroundWindow";
// The window that shows "Check setup"'s report.
constexpr const wchar_t* kReportWindowClass = L"OrvantelReportWindow";

// The icon's events, in the NOTIFYICON_VERSION_4 form: the event (such as
// WM_CONTEXTMENU) in LOWORD(lParam), the anchor point in wParam.
constexpr UINT kIconEventMessage = WM_APP + 1;

// Answered with a digest of the pixels of the drawing the icon shows now
// (drawing_digest in app_icon.h), which differs between the drawings.
constexpr UINT kIconDigestMessage = WM_APP + 5;

enum TrayCommand : WORD {
    kCommandOpenLog = 101,
    kCommandStartWithWindows = 102,
    kCommandQuit = 103,
    kCommandCheckSetup = 104,
    kCommandPauseSharing = 105,
    kCommandPlayHistory = 106,
};
