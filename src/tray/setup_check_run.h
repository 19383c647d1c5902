#pragma once

// The tray's "Check setup": runs the console program's `--check` beside the
// background program, without a window, and writes its report into the log
// line by line ("Open log" shows it), then whether it found a problem; the
// verdict and the report then go to the window given to start(), as
// kCheckEndedMessage, to be shown where the user looks. A child process, as
// the check makes a Discord connection of its own, which the library, one
// per process, cannot make beside the publisher's.
//
// A check that outlives kCheckSetupLimitMs is ended; the log takes at most
// kCheckReportCapBytes of its report (tray/check_summary.h).
//
// Thread contract: start(), take_summary() and the destructor on the
// window's thread; the run reads the report on a thread of its own, which
// posts to the log.

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <windows.h>

#include "tray/check_summary.h"

// Posted to start()'s window when a check has ended.
constexpr UINT kCheckEndedMessage = WM_APP + 4;

class SetupCheckRun {
public:
    // Runs the orvantel.exe in the folder of `besideProgram` (the
    // background program's own path).
    explicit SetupCheckRun(const std::wstring& besideProgram);
    // Ends a check that still runs and waits for its thread.
    ~SetupCheckRun();
    SetupCheckRun(const SetupCheckRun&) = delete;
    SetupCheckRun& operator=(const SetupCheckRun&) = delete;

    // Starts a check, unless one runs (that is said in the log instead);
    // `window` gets kCheckEndedMessage at its end.
    void start(HWND window);

    // What the last check found, once kCheckEndedMessage has come; each
    // summary is taken once.
    std::optional<CheckSummary> take_summary();

private:
    struct Child;
    void reap();

    const std::wstring consoleProgram_;
    std::shared_ptr<Child> child_; // the check under way, or the last one
    std::thread reader_;
};
