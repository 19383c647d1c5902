#include "sim_endpoint.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

#include "core/terminal_text.h"

namespace {

constexpr DWORD kBufferSize = 64 * 1024;
// WaitForMultipleObjects takes at most 64 handles: the stop event, the
// pending connect and one read per connection.
constexpr std::size_t kMostConnections = MAXIMUM_WAIT_OBJECTS - 2;
const char kPipePrefix[] = "\\\\.\\pipe\\";

// Set by the console handler, which Windows runs on a thread of its own
// and passes nothing; manual-reset, so every later wait sees it too.
HANDLE stopEvent = nullptr;

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        SetEvent(stopEvent);
        return TRUE;
    default:
        return FALSE;
    }
}

std::string error_text(DWORD code)
{
    char text[256] = "";
    const DWORD size = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      text, sizeof text, nullptr);
    std::string message(text, size);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.'))
        message.pop_back();
    return message.empty() ? "error " + std::to_string(code) : message;
}

// True when a server has pipe `name`: it accepts a client, or every one of
// its instances is taken. FILE_FLAG_FIRST_PIPE_INSTANCE would say so too,
// but wine does not enforce it.
bool someone_serves(const std::wstring& name)
{
    const HANDLE probe = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        CloseHandle(probe);
        return true;
    }
    return GetLastError() == ERROR_PIPE_BUSY;
}

DWORD to_timeout(std::optional<std::chrono::milliseconds> limit)
{
    if (!limit)
        return INFINITE;
    return static_cast<DWORD>(std::clamp<long long>(limit->count(), 0, 1 << 30));
}

// One pipe instance with its overlapped operation: a connect while it waits
// for a client, then a read kept going into `buffer` while it is connected.
struct Instance {
    HANDLE pipe = INVALID_HANDLE_VALUE;
    HANDLE event = nullptr; // manual-reset, set when the operation completes
    OVERLAPPED operation{};
    bool busy = false;      // `operation` is in flight
    char buffer[kBufferSize];
    DWORD start = 0;
    DWORD end = 0;          // bytes read and not yet handed out
    bool ended = false;     // the client has gone
    bool unread = false;    // never read again (stop_reading)

    Instance() = default;
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance()
    {
        if (busy) {
            CancelIoEx(pipe, &operation);
            DWORD ignored;
            GetOverlappedResult(pipe, &operation, &ignored, TRUE);
        }
        if (pipe != INVALID_HANDLE_VALUE)
            CloseHandle(pipe);
        if (event)
            CloseHandle(event);
    }

    void begin()
    {
        operation = OVERLAPPED{};
        operation.hEvent = event;
        ResetEvent(event);
    }

    // Starts the next read unless one is in flight, bytes are waiting or the
    // client has gone; a read that fails at once leaves the event set, so the
    // end is reported as readable.
    void start_read()
    {
        if (busy || ended || unread || start < end)
            return;
        begin();
        start = end = 0;
        if (ReadFile(pipe, buffer, kBufferSize, nullptr, &operation) || GetLastError() == ERROR_IO_PENDING) {
            busy = true;
            return;
        }
        ended = true;
        SetEvent(event);
    }

    // Collects a finished operation without waiting; false while in flight.
    bool finish(DWORD& got)
    {
        got = 0;
        if (!busy)
            return true;
        if (!GetOverlappedResult(pipe, &operation, &got, FALSE)) {
            if (GetLastError() == ERROR_IO_INCOMPLETE)
                return false;
            ended = true;
        }
        busy = false;
        return true;
    }
};

} // namespace

struct SimEndpoint::Impl {
    std::wstring name;
    std::string shownName;
    std::unique_ptr<Instance> waiting; // offered to the next client
    int nextId = 1;
    std::map<int, std::unique_ptr<Instance>> connections;

    // Creates a pipe instance and starts waiting for a client on it; the
    // first one also claims the name. Empty, with `error` set, on failure.
    std::unique_ptr<Instance> offer(bool first, DWORD& error)
    {
        auto instance = std::make_unique<Instance>();
        instance->event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        const DWORD flags = PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | (first ? FILE_FLAG_FIRST_PIPE_INSTANCE : 0);
        instance->pipe = CreateNamedPipeW(name.c_str(), flags,
                                          PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS,
                                          PIPE_UNLIMITED_INSTANCES, kBufferSize, kBufferSize, 0, nullptr);
        if (!instance->event || instance->pipe == INVALID_HANDLE_VALUE) {
            error = GetLastError();
            return nullptr;
        }
        instance->begin();
        if (ConnectNamedPipe(instance->pipe, &instance->operation) || GetLastError() == ERROR_PIPE_CONNECTED) {
            SetEvent(instance->event); // a client came before the wait began
        } else if (GetLastError() == ERROR_IO_PENDING) {
            instance->busy = true;
        } else {
            error = GetLastError();
            return nullptr;
        }
        return instance;
    }

    // Keeps one instance on offer while there is room for another client.
    void offer_next()
    {
        if (waiting || connections.size() >= kMostConnections)
            return;
        DWORD error = 0;
        waiting = offer(false, error);
        if (!waiting)
            std::fprintf(stderr, "orvantel-discord-sim: cannot take another client on %s: %s\n", shownName.c_str(),
                         error_text(error).c_str());
    }

    // The waiting instance becomes connection `id` once its client is there.
    void accept(Ready& ready)
    {
        DWORD ignored = 0;
        if (!waiting->finish(ignored))
            return;
        std::unique_ptr<Instance> client = std::move(waiting);
        // A client that went away before it was accepted is dropped unseen.
        if (!client->ended) {
            client->start_read();
            connections[nextId] = std::move(client);
            ready.connected.push_back(nextId++);
        }
        offer_next();
    }
};

SimEndpoint::SimEndpoint() : impl_(std::make_unique<Impl>()) {}

SimEndpoint::~SimEndpoint() = default;

bool SimEndpoint::watch_stop_requests()
{
    stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return stopEvent && SetConsoleCtrlHandler(on_console_event, TRUE);
}

bool SimEndpoint::listen(const std::string& name)
{
    impl_->shownName = terminal_safe(name);
    const char* shown = impl_->shownName.c_str();
    if (name.compare(0, std::strlen(kPipePrefix), kPipePrefix) != 0 || name.size() == std::strlen(kPipePrefix)) {
        std::fprintf(stderr, "orvantel-discord-sim: %s is not a pipe name (\\\\.\\pipe\\NAME)\n", shown);
        return false;
    }
    // The name is taken byte by byte, as the client's pipe names are ASCII.
    impl_->name.assign(name.begin(), name.end());
    // A pipe vanishes with its last server, so none is ever left behind to
    // replace: a name that exists is another server's.
    DWORD error = 0;
    if (!someone_serves(impl_->name))
        impl_->waiting = impl_->offer(true, error);
    if (impl_->waiting)
        return true;
    if (error == 0 || error == ERROR_ACCESS_DENIED || error == ERROR_PIPE_BUSY)
        std::fprintf(stderr, "orvantel-discord-sim: %s is in use by a running Discord client or stand-in\n", shown);
    else
        std::fprintf(stderr, "orvantel-discord-sim: cannot listen on %s: %s\n", shown, error_text(error).c_str());
    return false;
}

SimEndpoint::Ready SimEndpoint::wait(std::optional<std::chrono::milliseconds> limit)
{
    std::vector<HANDLE> handles = {stopEvent};
    std::vector<int> ids;
    if (impl_->waiting)
        handles.push_back(impl_->waiting->event);
    for (const auto& [id, instance] : impl_->connections) {
        if (instance->unread)
            continue;
        handles.push_back(instance->event);
        ids.push_back(id);
    }
    Ready ready;
    const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE,
                                               to_timeout(limit));
    if (which == WAIT_TIMEOUT)
        return ready;
    // Beyond repair (a handle is gone), or asked to stop.
    if (which == WAIT_FAILED || which == WAIT_OBJECT_0) {
        ready.stop = true;
        return ready;
    }
    // Everything that is ready now, not only the first.
    auto signalled = [](HANDLE event) { return WaitForSingleObject(event, 0) == WAIT_OBJECT_0; };
    if (impl_->waiting && signalled(impl_->waiting->event))
        impl_->accept(ready);
    for (int id : ids)
        if (signalled(impl_->connections.at(id)->event))
            ready.readable.push_back(id);
    return ready;
}

long SimEndpoint::read(int id, char* buffer, std::size_t size)
{
    const auto found = impl_->connections.find(id);
    if (found == impl_->connections.end())
        return -1;
    Instance& client = *found->second;
    DWORD got = 0;
    if (!client.finish(got))
        return kNothingYet;
    client.end += got;
    if (client.start == client.end) {
        if (client.ended)
            return 0;
        client.start_read();
        return kNothingYet;
    }
    const DWORD count = static_cast<DWORD>(std::min<std::size_t>(size, client.end - client.start));
    std::memcpy(buffer, client.buffer + client.start, count);
    client.start += count;
    client.start_read();
    return static_cast<long>(count);
}

bool SimEndpoint::write(int id, std::string_view bytes, std::chrono::milliseconds limit)
{
    const auto found = impl_->connections.find(id);
    if (found == impl_->connections.end())
        return false;
    const HANDLE pipe = found->second->pipe;
    OVERLAPPED write{};
    write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!write.hEvent)
        return false;
    DWORD written = 0;
    bool done = false;
    if (WriteFile(pipe, bytes.data(), static_cast<DWORD>(bytes.size()), nullptr, &write)
        || GetLastError() == ERROR_IO_PENDING) {
        if (WaitForSingleObject(write.hEvent, to_timeout(limit)) != WAIT_OBJECT_0)
            CancelIoEx(pipe, &write);
        done = GetOverlappedResult(pipe, &write, &written, TRUE) && written == bytes.size();
    }
    CloseHandle(write.hEvent);
    return done;
}

void SimEndpoint::stop_reading(int id)
{
    const auto found = impl_->connections.find(id);
    if (found == impl_->connections.end())
        return;
    Instance& client = *found->second;
    client.unread = true;
    if (client.busy) {
        CancelIoEx(client.pipe, &client.operation);
        DWORD ignored;
        GetOverlappedResult(client.pipe, &client.operation, &ignored, TRUE);
        client.busy = false;
    }
}

bool SimEndpoint::peer_gone(int id)
{
    const auto found = impl_->connections.find(id);
    // Peeking fails once the client has closed its end.
    return found == impl_->connections.end()
        || !PeekNamedPipe(found->second->pipe, nullptr, 0, nullptr, nullptr, nullptr);
}

void SimEndpoint::close(int id)
{
    if (impl_->connections.erase(id))
        impl_->offer_next();
}

std::string default_endpoint_name()
{
    return "\\\\.\\pipe\\discord-ipc-0";
}
