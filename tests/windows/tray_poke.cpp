// orvantel-tray-poke: tells the background program's hidden window what the
// menu, taskkill, Explorer or Windows would, for the tests that drive
// orvantelw.exe under wine. The window is found by its class name; each
// message is sent and waited for, as Windows does, and its result printed.
//
//   orvantel-tray-poke open-log|start-with-windows|check-setup|quit  the menu's commands
//   orvantel-tray-poke pause-sharing|play-history  the same
//   orvantel-tray-poke close                      WM_CLOSE
//   orvantel-tray-poke query-end-session          WM_QUERYENDSESSION (log-off)
//   orvantel-tray-poke end-session|cancel-end-session  WM_ENDSESSION TRUE/FALSE
//   orvantel-tray-poke taskbar-created            Explorer's TaskbarCreated
//   orvantel-tray-poke menu                       right-clicks the icon and
//                                                 waits for its menu
//   orvantel-tray-poke icon                       a digest of the pixels of the
//                                                 drawing the icon shows now
//   orvantel-tray-poke report                     the title and text of the
//                                                 window with the check's
//                                                 result, which it closes
//   orvantel-tray-poke windows                    how many such windows exist
//   orvantel-tray-poke message-box                the text of an "Orvantel"
//                                                 message box, which it closes
// Exit status 0 when done, 2 when there is no window to tell.

#include <cstdio>
#include <iterator>
#include <string>
#include <cwchar>

#include <windows.h>

#include "base/wide_text.h"
#include "tray/window_commands.h"

namespace {

// Long enough for an orderly stop inside WM_ENDSESSION.
constexpr UINT kSendLimitMs = 60000;

int send(UINT message, WPARAM wParam, LPARAM lParam)
{
    const HWND window = FindWindowW(kTrayWindowClass, nullptr);
    if (!window) {
        std::fputs("no window of class OrvantelBackgroundWindow\n", stderr);
        return 2;
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL, kSendLimitMs, &result)) {
        std::fprintf(stderr, "the window did not answer (error %lu)\n", GetLastError());
        return 1;
    }
    std::printf("%llu\n", static_cast<unsigned long long>(result));
    return 0;
}

// Right-clicks the icon and waits until the program's menu shows; the menu
// stays open, as when the user has not chosen yet.
int open_menu()
{
    const HWND window = FindWindowW(kTrayWindowClass, nullptr);
    if (!window) {
        std::fputs("no window of class OrvantelBackgroundWindow\n", stderr);
        return 2;
    }
    DWORD program = 0;
    GetWindowThreadProcessId(window, &program);
    PostMessageW(window, kIconEventMessage, MAKEWPARAM(100, 100), MAKELPARAM(WM_CONTEXTMENU, 1));
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < kSendLimitMs) {
        // Popup menus are windows of class #32768.
        for (HWND menu = nullptr; (menu = FindWindowExW(nullptr, menu, L"#32768", nullptr));) {
            DWORD owner = 0;
            GetWindowThreadProcessId(menu, &owner);
            if (owner == program && IsWindowVisible(menu)) {
                std::printf("shown\n");
                return 0;
            }
        }
        Sleep(20);
    }
    std::fputs("no menu came up\n", stderr);
    return 1;
}

int read_report()
{
    const HWND report = FindWindowW(kReportWindowClass, nullptr);
    if (!report) {
        std::fputs("no window of class OrvantelReportWindow\n", stderr);
        return 2;
    }
    wchar_t title[256] = L"";
    GetWindowTextW(report, title, static_cast<int>(std::size(title)));
    const HWND box = FindWindowExW(report, nullptr, L"EDIT", nullptr);
    std::wstring text(box ? static_cast<std::size_t>(SendMessageW(box, WM_GETTEXTLENGTH, 0, 0)) + 1 : 1, L'\0');
    if (box)
        SendMessageW(box, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
    text.resize(wcslen(text.c_str()));
    std::printf("%s\n%s\n", utf8_from_wide(title).c_str(), utf8_from_wide(text).c_str());
    PostMessageW(report, WM_CLOSE, 0, 0);
    return 0;
}

int count_windows()
{
    int count = 0;
    for (HWND window = nullptr; (window = FindWindowExW(nullptr, window, kTrayWindowClass, nullptr));)
        ++count;
    std::printf("%d\n", count);
    return 0;
}

int read_message_box()
{
    const HWND box = FindWindowW(L"#32770", L"Orvantel");
    if (!box) {
        std::fputs("no message box titled Orvantel\n", stderr);
        return 2;
    }
    // The message box's text is its static control 0xFFFF.
    wchar_t text[1024] = L"";
    GetDlgItemTextW(box, 0xFFFF, text, static_cast<int>(std::size(text)));
    std::printf("%s\n", utf8_from_wide(text).c_str());
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: orvantel-tray-poke COMMAND\n", stderr);
        return 64;
    }
    const std::string command = argv[1];
    if (command == "open-log")
        return send(WM_COMMAND, MAKEWPARAM(kCommandOpenLog, 0), 0);
    if (command == "check-setup")
        return send(WM_COMMAND, MAKEWPARAM(kCommandCheckSetup, 0), 0);
    if (command == "start-with-windows")
        return send(WM_COMMAND, MAKEWPARAM(kCommandStartWithWindows, 0), 0);
    if (command == "quit")
        return send(WM_COMMAND, MAKEWPARAM(kCommandQuit, 0), 0);
    if (command == "pause-sharing")
        return send(WM_COMMAND, MAKEWPARAM(kCommandPauseSharing, 0), 0);
    if (command == "play-history")
        return send(WM_COMMAND, MAKEWPARAM(kCommandPlayHistory, 0), 0);
    if (command == "close")
        return send(WM_CLOSE, 0, 0);
    if (command == "query-end-session")
        return send(WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF);
    if (command == "end-session")
        return send(WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF);
    if (command == "cancel-end-session")
        return send(WM_ENDSESSION, FALSE, ENDSESSION_LOGOFF);
    if (command == "taskbar-created")
        return send(RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    if (command == "menu")
        return open_menu();
    if (command == "report")
        return read_report();
    if (command == "icon")
        return send(kIconDigestMessage, 0, 0);
    if (command == "windows")
        return count_windows();
    if (command == "message-box")
        return read_message_box();
    std::fprintf(stderr, "unknown command %s\n", command.c_str());
    return 64;
}
