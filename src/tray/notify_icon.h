#pragma once

// The program's one icon in the notification area (Shell_NotifyIconW), with
// its tooltip. Mouse and keyboard events on it come to `window` as
// `callbackMessage`, in the NOTIFYICON_VERSION_4 form: the event in
// LOWORD(lParam), the anchor point in wParam.
//
// Used on the window's thread only.

#include <string>

#include <windows.h>
#include <shellapi.h>

class NotifyIcon {
public:
    NotifyIcon(HWND window, UINT callbackMessage, HICON icon);
    // Removes the icon when it is there.
    ~NotifyIcon();
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    // Adds the icon with `tooltip` (cut to what the tooltip holds). An icon
    // that the notification area may still show is taken away first, so
    // this also serves after Explorer has restarted. False when the
    // notification area refuses it, or is not there (Explorer not running).
    bool add(const std::wstring& tooltip);

    // Changes the drawing and the tooltip of the added icon (a later add()
    // shows the drawing too); false when that fails or the icon is not
    // there.
    bool show(HICON drawing, const std::wstring& tooltip);

    void remove();

    bool added() const { return added_; }

private:
    NOTIFYICONDATAW data(UINT flags, const std::wstring& tooltip) const;

    const HWND window_;
    const UINT callbackMessage_;
    HICON icon_;
    bool added_ = false;
};
