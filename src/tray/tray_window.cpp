#include "tray/tray_window.h"

#include <algorithm>
#include <vector>

#include <shellapi.h>
#include <windowsx.h>

#include "base/wide_text.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/sharing_pause.h"
#include "core/status_snapshot.h"
#include "history/history_report.h"
#include "tray/app_icon.h"
#include "tray/run_value.h"
#include "tray/status_text.h"
#include "tray/tray_menu.h"
#include "tray/window_commands.h"

namespace {

// Posted by the stop listener, on whatever thread asked for the stop.
constexpr UINT kStoppedMessage = WM_APP + 2;
// Posted by the change listener, on whatever thread changed a shared record.
constexpr UINT kChangedMessage = WM_APP + 3;
constexpr UINT_PTR kRefreshTimer = 1;

UINT refresh_interval(long ms)
{
    return static_cast<UINT>(std::clamp<long>(ms, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM));
}

} // namespace

TrayWindow::TrayWindow(TrayOptions options, std::function<void()> finishStop)
    : options_(std::move(options))
    , finishStop_(std::move(finishStop))
    , taskbarCreated_(RegisterWindowMessageW(L"TaskbarCreated"))
    , setupCheck_(options_.exePath)
{
}

TrayWindow::~TrayWindow()
{
    report_.reset();
    changeListener_.reset();
    stopListener_.reset();
    icon_.reset();
    for (HICON each : drawings_)
        if (each)
            DestroyIcon(each);
    if (window_)
        DestroyWindow(window_);
    if (instance_)
        UnregisterClassW(kTrayWindowClass, instance_);
}

bool TrayWindow::create(HINSTANCE instance, DWORD& error)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = window_procedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kTrayWindowClass;
    if (!RegisterClassExW(&windowClass)) {
        error = GetLastError();
        return false;
    }
    instance_ = instance;
    report_ = std::make_unique<ReportWindow>(instance);
    // Top-level, with no parent and never shown; a tool window, so that
    // nothing lists it among the programs to switch to.
    window_ = CreateWindowExW(WS_EX_TOOLWINDOW, kTrayWindowClass, L"Orvantel", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                              nullptr, instance, this);
    if (!window_) {
        error = GetLastError();
        return false;
    }
    // The broadcast also reaches a program that runs with more rights than
    // Explorer.
    ChangeWindowMessageFilterEx(window_, taskbarCreated_, MSGFLT_ALLOW, nullptr);

    for (IconState state : {IconState::kShown, IconState::kNotShown, IconState::kPaused})
        drawings_[static_cast<std::size_t>(state)] = make_app_icon(GetSystemMetrics(SM_CXSMICON), state);
    icon_ = std::make_unique<NotifyIcon>(window_, kIconEventMessage, drawing(iconState_));
    const HWND window = window_;
    changeListener_ = std::make_unique<ChangeListener>([this, window] {
        if (!changePosted_.exchange(true))
            PostMessageW(window, kChangedMessage, 0, 0);
    });
    refresh();
    SetTimer(window_, kRefreshTimer, refresh_interval(options_.refreshMs), nullptr);
    stopListener_ = std::make_unique<StopListener>([window] { PostMessageW(window, kStoppedMessage, 0, 0); });
    return true;
}

void TrayWindow::run()
{
    MSG message;
    while (!stopped_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

void TrayWindow::remove_icon()
{
    if (!icon_ || !icon_->added())
        return;
    icon_->remove();
    post_message("Notification-area icon removed");
}

LRESULT CALLBACK TrayWindow::window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* self = static_cast<TrayWindow*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<TrayWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self || !self->window_)
        return DefWindowProcW(window, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT TrayWindow::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == taskbarCreated_) {
        try_add_icon("Notification-area icon added again: the taskbar was restarted");
        return 0;
    }
    switch (message) {
    case WM_TIMER:
        if (wParam == kRefreshTimer)
            refresh();
        return 0;
    case kIconDigestMessage:
        return static_cast<LRESULT>(drawing_digest(GetSystemMetrics(SM_CXSMICON), iconState_));
    case kCheckEndedMessage:
        show_check_summary();
        return 0;
    case kChangedMessage:
        // Cleared first, so a change made during the refresh posts again.
        changePosted_.store(false);
        refresh();
        return 0;
    case kIconEventMessage:
        switch (LOWORD(lParam)) {
        case WM_CONTEXTMENU:
        case NIN_SELECT:
        case NIN_KEYSELECT:
            show_menu(POINT{GET_X_LPARAM(wParam), GET_Y_LPARAM(wParam)});
            break;
        }
        return 0;
    case WM_COMMAND:
        command(LOWORD(wParam));
        return 0;
    case WM_CLOSE:
        stop("Asked to close");
        return 0;
    case WM_QUERYENDSESSION:
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) {
            stop("Windows session ending");
            finishStop_();
        }
        return 0;
    case kStoppedMessage:
        // An open menu runs a message loop of its own, inside which this
        // may come: it is closed, so that run() gets back to its test.
        stopped_ = true;
        KillTimer(window_, kRefreshTimer);
        EndMenu();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window_, message, wParam, lParam);
}

void TrayWindow::refresh()
{
    TrayText text = current_tray_text(options_.status);
    statusLines_ = std::move(text.lines);
    warnings_ = std::move(text.warnings);
    if (text.logLine != statusLine_) {
        statusLine_ = text.logLine;
        post_message(statusLine_);
    }
    const std::wstring wideTooltip(text.tooltip.begin(), text.tooltip.end());
    if (wideTooltip != tooltip_ || text.icon != iconState_) {
        if (wideTooltip != tooltip_)
            post_message("Tooltip: " + text.tooltipLine);
        tooltip_ = wideTooltip;
        if (text.icon != iconState_)
            post_message(std::string("Icon drawn as ") + icon_state_name(text.icon));
        iconState_ = text.icon;
        if (!icon_->show(drawing(iconState_), tooltip_) && icon_->added())
            post_message("Cannot change the notification-area icon");
    }
    if (!icon_->added())
        try_add_icon("Notification-area icon added");
}

HICON TrayWindow::drawing(IconState state) const
{
    const HICON drawn = drawings_[static_cast<std::size_t>(state)];
    return drawn ? drawn : LoadIconW(nullptr, MAKEINTRESOURCEW(32512));
}

void TrayWindow::try_add_icon(const char* added)
{
    if (icon_->add(tooltip_)) {
        post_message(added);
        iconFailureLogged_ = false;
    } else if (!iconFailureLogged_) {
        post_message("Cannot add the notification-area icon; trying again until the taskbar takes it");
        iconFailureLogged_ = true;
    }
}

void TrayWindow::show_menu(POINT at)
{
    const HMENU menu = make_tray_menu(statusLines_, warnings_, starts_with_windows(options_.exePath),
                                      sharingPaused.load());
    if (!menu)
        return;

    // Without the window in front, the menu stays open when the user
    // clicks elsewhere; the empty message afterwards lets it close at once.
    SetForegroundWindow(window_);
    TrackPopupMenuEx(menu, TPM_RIGHTBUTTON, at.x, at.y, window_, nullptr);
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void TrayWindow::command(WORD id)
{
    switch (id) {
    case kCommandCheckSetup:
        setupCheck_.start(window_);
        break;
    case kCommandOpenLog:
        open_log();
        break;
    case kCommandStartWithWindows:
        toggle_start_with_windows();
        break;
    case kCommandPauseSharing:
        toggle_sharing_pause();
        break;
    case kCommandPlayHistory:
        open_play_history();
        break;
    case kCommandQuit:
        stop("Quit chosen");
        break;
    }
}

void TrayWindow::toggle_start_with_windows()
{
    const bool start = !starts_with_windows(options_.exePath);
    const LONG result = set_start_with_windows(options_.exePath, start);
    if (result != ERROR_SUCCESS)
        post_message("Cannot change the Run value (error " + std::to_string(result) + ")");
    else if (start)
        post_message("Start with Windows: on, for " + utf8_from_wide(options_.exePath));
    else
        post_message("Start with Windows: off");
}

void TrayWindow::open_log()
{
    open_text_file(options_.logPath, "the log");
}

void TrayWindow::open_play_history()
{
    const auto path = write_history_table_file();
    if (!path)
        return;
    open_text_file(wide_from_utf8(*path), "the play history");
}

void TrayWindow::open_text_file(const std::wstring& path, const char* what)
{
    const auto opened = reinterpret_cast<INT_PTR>(
        ShellExecuteW(window_, L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (opened > 32)
        return;
    // No program is tied to the file's kind: Notepad reads it all the same.
    if (opened == SE_ERR_NOASSOC) {
        const std::wstring quoted = L"\"" + path + L"\"";
        const auto byNotepad = reinterpret_cast<INT_PTR>(
            ShellExecuteW(window_, nullptr, L"notepad.exe", quoted.c_str(), nullptr, SW_SHOWNORMAL));
        if (byNotepad > 32)
            return;
    }
    post_message(std::string("Cannot open ") + what + " " + utf8_from_wide(path) + " (error " + std::to_string(opened)
                 + ")");
}

void TrayWindow::show_check_summary()
{
    const std::optional<CheckSummary> summary = setupCheck_.take_summary();
    if (!summary)
        return;
    const std::string text = summary->body + (summary->body.empty() ? "" : "\n\n")
        + "The whole report is in the log: Open log, in the icon's menu.";
    if (!report_->show(summary->title, text))
        post_message("Cannot show the window with the check's result (error " + std::to_string(GetLastError()) + ")");
}

void TrayWindow::stop(const char* why)
{
    if (!work.load())
        return;
    post_message(std::string(why) + ", exiting gracefully...");
    request_stop();
}
