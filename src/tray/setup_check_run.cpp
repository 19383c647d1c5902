#include "tray/setup_check_run.h"

#include <atomic>
#include <vector>

#include "core/output_sink.h"
#include "base/wide_text.h"

namespace {

std::wstring folder_of(const std::wstring& path)
{
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Each line the check wrote, without its line end, to the log.
void post_report_line(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    post_message("Check setup: " + line);
}

} // namespace

struct SetupCheckRun::Child {
    HANDLE process = nullptr;
    HANDLE limit = nullptr; // the wait that ends the check at its time limit
    std::atomic<bool> running{false};
    std::atomic<bool> tookTooLong{false};
    std::mutex mutex;
    std::optional<CheckSummary> summary; // guarded by mutex
};

SetupCheckRun::SetupCheckRun(const std::wstring& besideProgram)
    : consoleProgram_(folder_of(besideProgram) + L"\\orvantel.exe")
{
}

SetupCheckRun::~SetupCheckRun()
{
    // The check ends by itself within seconds; a quit does not wait for it.
    if (child_ && child_->running.load())
        TerminateProcess(child_->process, 1);
    reap();
}

void SetupCheckRun::reap()
{
    if (reader_.joinable())
        reader_.join();
    if (child_ && child_->process)
        CloseHandle(child_->process);
    child_.reset();
}

std::optional<CheckSummary> SetupCheckRun::take_summary()
{
    if (!child_)
        return std::nullopt;
    std::lock_guard<std::mutex> lock(child_->mutex);
    std::optional<CheckSummary> summary;
    summary.swap(child_->summary);
    return summary;
}

void SetupCheckRun::start(HWND window)
{
    if (child_ && child_->running.load()) {
        post_message("Check setup: a check is still running");
        return;
    }
    reap();

    SECURITY_ATTRIBUTES inheritable{sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) {
        post_message("Check setup: cannot make a pipe (error " + std::to_string(GetLastError()) + ")");
        return;
    }
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    std::wstring commandLine = L"\"" + consoleProgram_ + L"\" --check";
    const std::wstring folder = folder_of(consoleProgram_);
    PROCESS_INFORMATION started{};
    // Without a console of its own, it neither opens a window nor waits for
    // Enter; its working directory is the folder where both programs find
    // orvantel.ini.
    const bool made = CreateProcessW(consoleProgram_.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                     DETACHED_PROCESS, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup,
                                     &started);
    const DWORD error = GetLastError();
    CloseHandle(writeEnd);
    child_ = std::make_shared<Child>();
    if (!made) {
        CloseHandle(readEnd);
        const std::string why = "cannot start " + utf8_from_wide(consoleProgram_) + " (error " + std::to_string(error) + ")";
        post_message("Check setup: " + why);
        child_->summary = check_not_started(why);
        PostMessageW(window, kCheckEndedMessage, 0, 0);
        return;
    }
    CloseHandle(started.hThread);
    child_->process = started.hProcess;
    child_->running.store(true);
    post_message("Check setup: " + utf8_from_wide(consoleProgram_) + " --check");
    // A system thread ends the check at its limit; its pipe then closes and
    // the reader below ends too.
    RegisterWaitForSingleObject(
        &child_->limit, child_->process,
        [](void* context, BOOLEAN timedOut) {
            auto* child = static_cast<Child*>(context);
            if (timedOut) {
                child->tookTooLong.store(true);
                TerminateProcess(child->process, 1);
            }
        },
        child_.get(), kCheckSetupLimitMs, WT_EXECUTEONLYONCE);

    reader_ = std::thread([child = child_, readEnd, window] {
        std::string pending, report;
        std::size_t taken = 0;
        char buffer[4096];
        DWORD got = 0;
        // Ends when the check has ended (or been ended) and its pipe closes.
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) {
            if (taken < kCheckReportCapBytes) {
                pending.append(buffer, got);
                report.append(buffer, got);
            }
            taken += got;
            for (std::size_t end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
                post_report_line(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
        if (!pending.empty())
            post_report_line(pending);
        if (taken > kCheckReportCapBytes)
            post_message("Check setup: (" + std::to_string(taken - kCheckReportCapBytes) + " more bytes left out)");
        CloseHandle(readEnd);
        WaitForSingleObject(child->process, 5000); // its output has ended: it is ending too
        // Waits for the limit's callback, should it run now.
        if (child->limit)
            UnregisterWaitEx(child->limit, INVALID_HANDLE_VALUE);
        DWORD status = 1;
        GetExitCodeProcess(child->process, &status);
        CheckSummary summary;
        if (child->tookTooLong.load()) {
            post_message("Check setup: took too long, stopped");
            summary = check_took_too_long(static_cast<int>(kCheckSetupLimitMs / 1000));
        } else {
            post_message(status == 0 ? "Check setup: done, no problem found" : "Check setup: done, problems found");
            summary = summarize_check(report, static_cast<int>(status));
        }
        {
            std::lock_guard<std::mutex> lock(child->mutex);
            child->summary = std::move(summary);
        }
        child->running.store(false);
        PostMessageW(window, kCheckEndedMessage, 0, 0);
    });
}
