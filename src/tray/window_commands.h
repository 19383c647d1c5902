#pragma once

// How the background program's hidden window is found and told what to do:
// its class name, the message its notification-area icon sends it, and the
// WM_COMMAND identifiers of its menu's items. Other programs (an installer,
// a test) send the same messages the icon and the menu do.

#include <windows.h>

#include "tray/tray_actions.h"

constexpr const wchar_t* kTrayWindowClass = L"OrvantelBackgroundWindow";
// The window that shows "Check setup"'s report.
constexpr const wchar_t* kReportWindowClass = L"OrvantelReportWindow";

// The icon's events, in the NOTIFYICON_VERSION_4 form: the event (such as
// WM_CONTEXTMENU) in LOWORD(lParam), the anchor point in wParam.
constexpr UINT kIconEventMessage = WM_APP + 1;

// Answered with a digest of the pixels of the drawing the icon shows now
// (drawing_digest in app_icon.h), which differs between the drawings.
constexpr UINT kIconDigestMessage = WM_APP + 5;

// The menu's commands (tray_actions.h) count on from kFirstCommand.
constexpr WORD kFirstCommand = 101;
constexpr WORD command_of(TrayAction action)
{
    return static_cast<WORD>(kFirstCommand + static_cast<WORD>(action));
}

enum TrayCommand : WORD {
    kCommandCheckSetup = command_of(TrayAction::kCheckSetup),
    kCommandOpenLog = command_of(TrayAction::kOpenLog),
    kCommandStartWithWindows = command_of(TrayAction::kStartAtLogin),
    kCommandPauseSharing = command_of(TrayAction::kPauseSharing),
    kCommandPlayHistory = command_of(TrayAction::kPlayHistory),
    kCommandQuit = command_of(TrayAction::kQuit),
};
