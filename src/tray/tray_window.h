#pragma once

// The background program's hidden window and what hangs on it: the
// notification-area icon, its menu, and the refresh of the icon's tooltip
// and of the log's status line.
//
// The window is an ordinary top-level window that is never shown: a
// message-only window would receive neither the TaskbarCreated broadcast
// (Explorer has restarted: the icon must be added again) nor the WM_CLOSE
// that taskkill and installers send.
//
// Stops: "Quit" and WM_CLOSE ask for the orderly stop (request_stop);
// WM_QUERYENDSESSION is answered at once with yes, as Windows asks, and
// WM_ENDSESSION for an ending session asks for the stop and runs
// `finishStop` before it returns, since Windows may end the process as soon
// as it has. A cancelled session end changes nothing. Whoever asks for the
// stop, run() returns soon after, an open menu being closed first.
//
// Lives on the thread that creates it, which pumps its messages in run().

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <windows.h>

#include "core/change_signal.h"
#include "core/game_settings.h"
#include "tray/icon_pixels.h"
#include "tray/notify_icon.h"
#include "tray/report_window.h"
#include "tray/setup_check_run.h"
#include "tray/status_text.h"

struct TrayOptions {
    TrayStatusSource status;
    long refreshMs = 0;   // the status is taken again at each change, and after each such pause without one
    std::wstring logPath; // what "Open log" opens
    std::wstring exePath; // what "Start with Windows" names
};

class TrayWindow {
public:
    // `finishStop` completes the orderly stop (the workers joined, the icon
    // removed); it must be safe to call more than once.
    TrayWindow(TrayOptions options, std::function<void()> finishStop);
    ~TrayWindow();
    TrayWindow(const TrayWindow&) = delete;
    TrayWindow& operator=(const TrayWindow&) = delete;

    // Registers the window class, creates the window and adds the icon; an
    // icon that cannot be added yet is an error in the log, and is tried
    // again at each refresh and when the taskbar comes back. False, with
    // the system's error code, when the window cannot be made.
    bool create(HINSTANCE instance, DWORD& error);

    // Pumps the window's messages until a stop has been asked for.
    void run();

    // Takes the icon away, with a line in the log.
    void remove_icon();

private:
    static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    void refresh();
    HICON drawing(IconState state) const;
    void try_add_icon(const char* added);
    void show_menu(POINT at);
    void command(WORD id);
    void toggle_start_with_windows();
    void open_log();
    void open_play_history();
    // Opens `path` with its viewer (Notepad when none is tied to it); a
    // failure is a line in the log naming `what`.
    void open_text_file(const std::wstring& path, const char* what);
    void show_check_summary();
    void stop(const char* why);

    const TrayOptions options_;
    const std::function<void()> finishStop_;
    const UINT taskbarCreated_;

    HWND window_ = nullptr;
    HINSTANCE instance_ = nullptr;
    // Each state's drawing (make_app_icon), by IconState; nullptr where
    // Windows could not make one, which shows as Windows' own icon.
    std::array<HICON, 3> drawings_{};
    IconState iconState_ = IconState::kNotShown; // what the icon shows
    std::unique_ptr<NotifyIcon> icon_;
    std::unique_ptr<StopListener> stopListener_;
    SetupCheckRun setupCheck_;      // "Check setup": orvantel.exe beside exePath
    std::unique_ptr<ReportWindow> report_; // where its verdict is shown
    std::unique_ptr<ChangeListener> changeListener_;
    // Set by the change listener when it posts, cleared when the window
    // takes the message: many changes at once post one message.
    std::atomic<bool> changePosted_{false};
    std::vector<std::string> statusLines_; // the last refresh's, for the menu
    std::vector<std::string> warnings_;    // the same: start-up warnings, then those learnt since
    std::wstring tooltip_;          // what the icon shows
    std::string statusLine_;        // what the log last got
    bool iconFailureLogged_ = false;
    bool stopped_ = false;          // a stop was asked for: run() returns
};
