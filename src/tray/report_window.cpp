#include "tray/report_window.h"

#include "base/wide_text.h"
#include "tray/window_commands.h"

namespace {

constexpr int kTextId = 1;

// "\n" as the text box needs it.
std::wstring with_crlf(const std::string& text)
{
    std::string crlf;
    for (char c : text) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    return wide_from_utf8(crlf);
}

} // namespace

ReportWindow::ReportWindow(HINSTANCE instance) : instance_(instance) {}

ReportWindow::~ReportWindow()
{
    if (window_)
        DestroyWindow(window_);
    if (registered_)
        UnregisterClassW(kReportWindowClass, instance_);
}

bool ReportWindow::show(const std::string& title, const std::string& text)
{
    if (!registered_) {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof windowClass;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = instance_;
        windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512));
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = kReportWindowClass;
        registered_ = RegisterClassExW(&windowClass) != 0;
        if (!registered_)
            return false;
    }
    if (!window_) {
        window_ = CreateWindowExW(0, kReportWindowClass, L"", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 640,
                                  360, nullptr, nullptr, instance_, this);
        if (!window_)
            return false;
        text_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"",
                                WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY
                                    | ES_AUTOVSCROLL | ES_AUTOHSCROLL,
                                0, 0, 0, 0, window_, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kTextId)),
                                instance_, nullptr);
        SendMessageW(text_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), TRUE);
        RECT client{};
        GetClientRect(window_, &client);
        MoveWindow(text_, 0, 0, client.right, client.bottom, FALSE);
    }
    SetWindowTextW(window_, wide_from_utf8("Orvantel: " + title).c_str());
    SetWindowTextW(text_, with_crlf(text).c_str());
    ShowWindow(window_, SW_SHOWNORMAL);
    SetForegroundWindow(window_);
    return true;
}

LRESULT CALLBACK ReportWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<ReportWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<ReportWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_SIZE:
        if (self && self->text_)
            MoveWindow(self->text_, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    case WM_DESTROY:
        // Closed by the user: the next report makes a new one.
        if (self) {
            self->window_ = nullptr;
            self->text_ = nullptr;
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}
