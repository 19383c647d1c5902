#pragma once

// A small window that shows a report where the user looks (the result of
// "Check setup"): its verdict as the title, the report in a read-only text
// box that can be scrolled and copied from. One at a time: a new report
// takes the window's place and comes to the front. Closed by the user, or
// with its owner.
//
// Used on the thread that pumps the program's messages.

#include <string>

#include <windows.h>

class ReportWindow {
public:
    explicit ReportWindow(HINSTANCE instance);
    ~ReportWindow();
    ReportWindow(const ReportWindow&) = delete;
    ReportWindow& operator=(const ReportWindow&) = delete;

    // Shows `text` (UTF-8, lines ended by "\n") under `title`; false when
    // Windows cannot make the window.
    bool show(const std::string& title, const std::string& text);

private:
    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    const HINSTANCE instance_;
    bool registered_ = false;
    HWND window_ = nullptr;
    HWND text_ = nullptr;
};
