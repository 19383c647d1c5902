#include "tray/notify_icon.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr UINT kIconId = 1;

} // namespace

NotifyIcon::NotifyIcon(HWND window, UINT callbackMessage, HICON icon)
    : window_(window), callbackMessage_(callbackMessage), icon_(icon)
{
}

NotifyIcon::~NotifyIcon()
{
    remove();
}

NOTIFYICONDATAW NotifyIcon::data(UINT flags, const std::wstring& tooltip) const
{
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_;
    icon.uID = kIconId;
    icon.uFlags = flags;
    icon.uCallbackMessage = callbackMessage_;
    icon.hIcon = icon_;
    const std::size_t length = std::min(tooltip.size(), std::size(icon.szTip) - 1);
    std::copy_n(tooltip.begin(), length, icon.szTip);
    icon.szTip[length] = L'\0';
    icon.uVersion = NOTIFYICON_VERSION_4;
    return icon;
}

bool NotifyIcon::add(const std::wstring& tooltip)
{
    NOTIFYICONDATAW icon = data(NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_SHOWTIP, tooltip);
    Shell_NotifyIconW(NIM_DELETE, &icon);
    added_ = false;
    if (!Shell_NotifyIconW(NIM_ADD, &icon))
        return false;
    // The window reads events in the version 4 form only.
    if (!Shell_NotifyIconW(NIM_SETVERSION, &icon)) {
        Shell_NotifyIconW(NIM_DELETE, &icon);
        return false;
    }
    added_ = true;
    return true;
}

bool NotifyIcon::show(HICON drawing, const std::wstring& tooltip)
{
    icon_ = drawing;
    if (!added_)
        return false;
    NOTIFYICONDATAW icon = data(NIF_ICON | NIF_TIP | NIF_SHOWTIP, tooltip);
    return Shell_NotifyIconW(NIM_MODIFY, &icon);
}

void NotifyIcon::remove()
{
    if (!added_)
        return;
    NOTIFYICONDATAW icon = data(0, L"");
    Shell_NotifyIconW(NIM_DELETE, &icon);
    added_ = false;
}
