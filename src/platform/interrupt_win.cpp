#include "platform/interrupt.h"

#include <csignal>
#include <mutex>

#include <windows.h>


namespace {

// Windows ends a console process about 5 s after its window was closed or
// the session began to end; waiting longer for the orderly stop gains
// nothing.
constexpr DWORD kCloseWaitMs = 5000;

// The handler runs on a thread that Windows starts for each console event,
// with no way to pass it an object, so its state is the file's.
std::mutex startMutex;
bool started = false;   // guarded by startMutex
int heldSignal = 0;     // an interrupt before start(), guarded by startMutex
bool interrupted = false; // guarded by startMutex
HANDLE stoppedEvent = nullptr; // set when main's orderly stop is over
std::function<void(int)> handler; // set once by start(), under startMutex

// Hands `sig` to the root's handler now, or at start() when that has not run.
void deliver(int sig)
{
    std::function<void(int)> onSignal;
    {
        std::lock_guard<std::mutex> lock(startMutex);
        if (!started) {
            if (heldSignal == 0)
                heldSignal = sig;
            return;
        }
        onSignal = handler;
    }
    onSignal(sig);
}

// First interrupt: an orderly stop. Every later one: FALSE, which passes it
// on to Windows' own handler, which ends the process at once.
bool first_interrupt()
{
    std::lock_guard<std::mutex> lock(startMutex);
    const bool first = !interrupted;
    interrupted = true;
    return first;
}

BOOL WINAPI on_console_event(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        if (!first_interrupt())
            return FALSE;
        deliver(event == CTRL_C_EVENT ? SIGINT : SIGBREAK);
        return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        // Windows ends the process when this returns: wait until the
        // presence has been cleared and the threads have finished.
        if (first_interrupt())
            deliver(SIGTERM);
        WaitForSingleObject(stoppedEvent, kCloseWaitMs);
        return TRUE;
    default:
        return FALSE;
    }
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    stoppedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(on_console_event, TRUE);
}

InterruptWatcher::~InterruptWatcher()
{
    if (stoppedEvent)
        SetEvent(stoppedEvent);
}

// Windows counts interrupts itself (first_interrupt), so `stopping` is not
// needed here; a write to a pipe whose reader has gone fails without a
// signal, and the program runs on.
void InterruptWatcher::start(std::function<void(int)> onSignal, std::function<bool()> /*stopping*/,
                             std::function<void()> /*onOutputLost*/)
{
    int held = 0;
    {
        std::lock_guard<std::mutex> lock(startMutex);
        handler = onSignal;
        started = true;
        held = heldSignal;
    }
    if (held != 0)
        onSignal(held);
}
