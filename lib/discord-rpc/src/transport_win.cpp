// Windows: the Discord client's named pipes \\?\pipe\discord-ipc-0..9,
// opened for overlapped I/O so that a wait covers both the pipe and wake().
#ifdef _WIN32

#include "transport.h"

#include <windows.h>

#include <algorithm>
#include <string>

namespace discord_ipc {

struct Transport::Impl {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE wakeEvent = nullptr;
    HANDLE readEvent = nullptr;
    OVERLAPPED pendingRead{};
    bool readPending = false;
    char readByte = 0;      // the first byte of a read started by wait()
    bool haveReadByte = false;
    bool broken = false;    // a read failed: the pipe is closed or lost
    std::string wakeFailure;
};

namespace {

HANDLE open_pipe(int index)
{
    const std::wstring name = L"\\\\?\\pipe\\discord-ipc-" + std::to_wstring(index);
    for (int tries = 0; tries < 2; ++tries) {
        HANDLE pipe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_OVERLAPPED, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            return pipe;
        if (GetLastError() != ERROR_PIPE_BUSY || !WaitNamedPipeW(name.c_str(), 1000))
            break;
    }
    return INVALID_HANDLE_VALUE;
}

DWORD to_timeout(std::chrono::milliseconds limit)
{
    return static_cast<DWORD>(std::clamp<long long>(limit.count(), 0, 1 << 30));
}

} // namespace

Transport::Transport() : impl_(std::make_unique<Impl>())
{
    impl_->wakeEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!impl_->wakeEvent)
        impl_->wakeFailure = "cannot create the wake-up event: error " + std::to_string(GetLastError());
    impl_->readEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

Transport::~Transport()
{
    close();
    if (impl_->wakeEvent)
        CloseHandle(impl_->wakeEvent);
    if (impl_->readEvent)
        CloseHandle(impl_->readEvent);
}

bool Transport::open()
{
    close();
    for (int index = 0; index < 10; ++index) {
        impl_->pipe = open_pipe(index);
        if (impl_->pipe != INVALID_HANDLE_VALUE)
            return true;
    }
    return false;
}

void Transport::close()
{
    if (impl_->pipe == INVALID_HANDLE_VALUE)
        return;
    if (impl_->readPending) {
        CancelIoEx(impl_->pipe, &impl_->pendingRead);
        DWORD ignored;
        GetOverlappedResult(impl_->pipe, &impl_->pendingRead, &ignored, TRUE);
        impl_->readPending = false;
    }
    impl_->haveReadByte = false;
    impl_->broken = false;
    CloseHandle(impl_->pipe);
    impl_->pipe = INVALID_HANDLE_VALUE;
}

bool Transport::write_all(std::string_view bytes, std::chrono::milliseconds limit)
{
    if (impl_->pipe == INVALID_HANDLE_VALUE)
        return false;
    OVERLAPPED write{};
    write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!write.hEvent)
        return false;
    DWORD written = 0;
    bool done = WriteFile(impl_->pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &written, &write) != 0;
    if (!done && GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(write.hEvent, to_timeout(limit)) != WAIT_OBJECT_0)
            CancelIoEx(impl_->pipe, &write);
        done = GetOverlappedResult(impl_->pipe, &write, &written, TRUE) != 0;
    }
    CloseHandle(write.hEvent);
    return done && written == bytes.size();
}

long Transport::read_some(char* buffer, std::size_t size)
{
    if (impl_->pipe == INVALID_HANDLE_VALUE || size == 0)
        return -1;
    if (impl_->broken)
        return 0;
    if (!impl_->haveReadByte)
        return kNothingYet;
    buffer[0] = impl_->readByte;
    impl_->haveReadByte = false;
    long count = 1;
    // The rest of what is there, without blocking.
    DWORD available = 0;
    if (PeekNamedPipe(impl_->pipe, nullptr, 0, nullptr, &available, nullptr) && available > 0) {
        DWORD got = 0;
        OVERLAPPED read{};
        read.hEvent = impl_->readEvent;
        ResetEvent(impl_->readEvent);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(available, size - 1));
        if (ReadFile(impl_->pipe, buffer + 1, want, &got, &read)
            || (GetLastError() == ERROR_IO_PENDING && GetOverlappedResult(impl_->pipe, &read, &got, TRUE)))
            count += static_cast<long>(got);
    }
    return count;
}

Transport::WaitResult Transport::wait(std::chrono::milliseconds limit)
{
    HANDLE handles[2];
    DWORD count = 0;
    if (impl_->wakeEvent)
        handles[count++] = impl_->wakeEvent;
    else
        limit = std::min(limit, kUnwokenWaitLimit);
    const DWORD readIndex = count;
    if (impl_->pipe != INVALID_HANDLE_VALUE) {
        if (impl_->haveReadByte)
            return WaitResult::Readable;
        // A one-byte overlapped read signals that data (or the end) is there.
        if (!impl_->readPending) {
            impl_->pendingRead = OVERLAPPED{};
            impl_->pendingRead.hEvent = impl_->readEvent;
            ResetEvent(impl_->readEvent);
            DWORD got = 0;
            if (ReadFile(impl_->pipe, &impl_->readByte, 1, &got, &impl_->pendingRead)) {
                impl_->haveReadByte = got == 1;
                impl_->broken = got != 1;
                return WaitResult::Readable;
            }
            if (GetLastError() != ERROR_IO_PENDING) {
                impl_->broken = true;
                return WaitResult::Readable; // the following read reports the end
            }
            impl_->readPending = true;
        }
        handles[count++] = impl_->readEvent;
    }
    if (count == 0) {
        Sleep(to_timeout(limit));
        return WaitResult::TimedOut;
    }
    const DWORD which = WaitForMultipleObjects(count, handles, FALSE, to_timeout(limit));
    if (impl_->wakeEvent && which == WAIT_OBJECT_0)
        return WaitResult::Woken;
    if (count > readIndex && which == WAIT_OBJECT_0 + readIndex) {
        DWORD got = 0;
        impl_->readPending = false;
        impl_->haveReadByte = GetOverlappedResult(impl_->pipe, &impl_->pendingRead, &got, FALSE) && got == 1;
        impl_->broken = !impl_->haveReadByte;
        return WaitResult::Readable;
    }
    return WaitResult::TimedOut;
}

void Transport::wake()
{
    if (impl_->wakeEvent)
        SetEvent(impl_->wakeEvent);
}

const std::string& Transport::wake_failure() const
{
    return impl_->wakeFailure;
}

} // namespace discord_ipc

#endif
