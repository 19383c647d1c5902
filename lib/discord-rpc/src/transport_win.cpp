// Windows: the Discord client's named pipes \\?\pipe\discord-ipc-0..9,
// opened for overlapped I/O so that one wait covers both the pipe and wake().

#include "transport.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace discord_ipc {

namespace {

constexpr int kPipeCount = 10;
constexpr DWORD kInboxSize = 16 * 1024;

// Never waits: a missing pipe and a busy one (every instance taken by
// other clients) both mean "try the next index". The server may only
// identify this process, not act as it. The names are ASCII.
HANDLE open_pipe(const std::string& name)
{
    const std::wstring wide(name.begin(), name.end());
    return CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
}

DWORD to_timeout(std::chrono::milliseconds limit)
{
    return static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, 1 << 30));
}

} // namespace

std::vector<std::string> endpoint_names()
{
    std::vector<std::string> names;
    for (int index = 0; index < kPipeCount; ++index)
        names.push_back("\\\\?\\pipe\\discord-ipc-" + std::to_string(index));
    return names;
}

bool endpoint_accepts(const std::string& name)
{
    const HANDLE pipe = open_pipe(name);
    if (pipe == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(pipe);
    return true;
}

// One overlapped read is kept going into `inbox` while the pipe is open:
// wait() waits on its event beside the wake-up event, and read_some() hands
// out what it brought.
struct Transport::Impl {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE wakeEvent = nullptr;  // auto-reset: one wake() ends one wait()
    HANDLE readEvent = nullptr;  // manual-reset, set when the read completes
    HANDLE writeEvent = nullptr;
    bool wokenInWrite = false;        // a wake-up taken by a write, for the next wait()
    bool everyPipeMissing = false;    // what the last open() found
    OVERLAPPED read{};
    bool reading = false;        // `read` is in flight
    char inbox[kInboxSize];
    DWORD inboxStart = 0;
    DWORD inboxEnd = 0;          // bytes of the last read not yet handed out
    bool ended = false;          // the read failed: the pipe is closed or lost

    // Starts the next read unless one is in flight, bytes are waiting or the
    // pipe has ended.
    void start_read()
    {
        if (reading || ended || inboxStart < inboxEnd)
            return;
        read = OVERLAPPED{};
        read.hEvent = readEvent;
        ResetEvent(readEvent);
        inboxStart = inboxEnd = 0;
        // Completed at once or pending, the event is set when it is done.
        if (ReadFile(pipe, inbox, kInboxSize, nullptr, &read) || GetLastError() == ERROR_IO_PENDING)
            reading = true;
        else
            ended = true;
    }

    // Collects a finished read without waiting; false while it is in flight.
    bool finish_read()
    {
        if (!reading)
            return true;
        DWORD got = 0;
        if (!GetOverlappedResult(pipe, &read, &got, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                return false;
            ended = true;
        }
        reading = false;
        inboxEnd = got;
        return true;
    }
};

Transport::Transport() : impl_(std::make_unique<Impl>())
{
    impl_->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!impl_->wakeEvent)
        wakeFailure_ = "cannot create the wake-up event: error " + std::to_string(GetLastError());
    impl_->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    impl_->writeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Transport::~Transport()
{
    close();
    for (HANDLE event : {impl_->wakeEvent, impl_->readEvent, impl_->writeEvent})
        if (event)
            CloseHandle(event);
}

bool Transport::open()
{
    close();
    impl_->everyPipeMissing = false;
    if (!impl_->readEvent || !impl_->writeEvent)
        return false;
    bool missing = true;
    for (const std::string& name : endpoint_names()) {
        impl_->pipe = open_pipe(name);
        if (impl_->pipe != INVALID_HANDLE_VALUE)
            return true;
        missing = missing && GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    impl_->everyPipeMissing = missing;
    return false;
}

void Transport::close()
{
    if (impl_->pipe == INVALID_HANDLE_VALUE)
        return;
    if (impl_->reading) {
        // A cancelled read completes at once; its buffer must not be reused
        // before it has.
        CancelIoEx(impl_->pipe, &impl_->read);
        DWORD ignored;
        GetOverlappedResult(impl_->pipe, &impl_->read, &ignored, TRUE);
        impl_->reading = false;
    }
    impl_->inboxStart = impl_->inboxEnd = 0;
    impl_->ended = false;
    CloseHandle(impl_->pipe);
    impl_->pipe = INVALID_HANDLE_VALUE;
}

bool Transport::write_all(std::string_view bytes, std::chrono::milliseconds limit)
{
    if (impl_->pipe == INVALID_HANDLE_VALUE)
        return false;
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + limit;
    OVERLAPPED write{};
    write.hEvent = impl_->writeEvent;
    ResetEvent(impl_->writeEvent);
    if (!WriteFile(impl_->pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &write)
        && GetLastError() != ERROR_IO_PENDING)
        return false;
    // The write's event and the wake-up event; without the latter, the write
    // in slices short enough that a stop() is still seen soon.
    HANDLE handles[2] = {impl_->writeEvent, impl_->wakeEvent};
    const DWORD count = impl_->wakeEvent ? 2 : 1;
    bool stopSeen = false;
    for (;;) {
        if (!stopSeen && stopped_.load()) {
            stopSeen = true;
            deadline = std::min(deadline, Clock::now() + kStoppedWriteLimit);
        }
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            CancelIoEx(impl_->pipe, &write);
            break;
        }
        if (!impl_->wakeEvent)
            left = std::min(left, kUnwokenWaitLimit);
        const DWORD which = WaitForMultipleObjects(count, handles, FALSE, to_timeout(left));
        if (which == WAIT_OBJECT_0)
            break;
        if (which == WAIT_OBJECT_0 + 1)
            impl_->wokenInWrite = true;
        if (which == WAIT_FAILED) {
            CancelIoEx(impl_->pipe, &write);
            break;
        }
    }
    // After a cancel this returns as soon as the write has ended.
    DWORD written = 0;
    const bool done = GetOverlappedResult(impl_->pipe, &write, &written, TRUE) != 0;
    return done && written == bytes.size();
}

long Transport::read_some(char* buffer, std::size_t size)
{
    if (impl_->pipe == INVALID_HANDLE_VALUE)
        return -1;
    if (!impl_->finish_read())
        return kNothingYet;
    if (impl_->inboxStart == impl_->inboxEnd) {
        if (impl_->ended)
            return 0;
        impl_->start_read();
        return kNothingYet;
    }
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(size, impl_->inboxEnd - impl_->inboxStart));
    std::memcpy(buffer, impl_->inbox + impl_->inboxStart, count);
    impl_->inboxStart += count;
    impl_->start_read();
    return static_cast<long>(count);
}

Transport::WaitResult Transport::wait(std::chrono::milliseconds limit)
{
    if (impl_->wokenInWrite) {
        impl_->wokenInWrite = false;
        return WaitResult::Woken;
    }
    HANDLE handles[2];
    DWORD count = 0;
    if (impl_->wakeEvent)
        handles[count++] = impl_->wakeEvent;
    else
        limit = std::min(limit, kUnwokenWaitLimit);
    const DWORD readIndex = count;
    if (impl_->pipe != INVALID_HANDLE_VALUE) {
        impl_->start_read();
        // Bytes not yet handed out, or the end, are readable without waiting.
        if (!impl_->reading)
            return WaitResult::Readable;
        handles[count++] = impl_->readEvent;
    }
    if (count == 0) {
        Sleep(to_timeout(limit));
        return WaitResult::TimedOut;
    }
    const DWORD which = WaitForMultipleObjects(count, handles, FALSE, to_timeout(limit));
    if (which == WAIT_OBJECT_0 + readIndex && readIndex < count)
        return WaitResult::Readable;
    if (which == WAIT_OBJECT_0 && impl_->wakeEvent)
        return WaitResult::Woken;
    // Without its events the thread still sleeps rather than spins.
    if (which == WAIT_FAILED)
        Sleep(to_timeout(limit));
    return WaitResult::TimedOut;
}

// A pipe that refused (Discord run as administrator, every instance busy)
// is left to the caller's delay; a missing one costs one failed open to
// look for again.
Transport::WaitResult Transport::wait_for_endpoint(std::chrono::milliseconds limit)
{
    if (!impl_->everyPipeMissing || impl_->pipe != INVALID_HANDLE_VALUE || limit <= kMissingPipeRecheck)
        return wait(limit);
    const WaitResult result = wait(kMissingPipeRecheck);
    return result == WaitResult::TimedOut ? WaitResult::EndpointMayBeThere : result;
}

void Transport::wake()
{
    if (impl_->wakeEvent)
        SetEvent(impl_->wakeEvent);
}

} // namespace discord_ipc
