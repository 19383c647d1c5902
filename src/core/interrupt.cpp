#include "core/interrupt.h"

#include <csignal>
#include <cstdio>
#include <cstring>

#include "core/stop.h"

#ifdef _WIN32
#include <io.h>
#define write_stderr(text, size) _write(2, (text), static_cast<unsigned>(size))
#else
#include <pthread.h>
#include <unistd.h>
#define write_stderr(text, size) ::write(2, (text), (size))
#endif

void signalHandler(int sig)
{
    char message[64];
    int length = std::snprintf(message, sizeof message, "Caught signal %d, exiting gracefully...\n", sig);
    if (length > 0) {
        // Nothing sensible is left to do when standard error is gone.
        [[maybe_unused]] auto written = write_stderr(message, static_cast<std::size_t>(length));
    }
    request_stop();
}

#ifdef _WIN32

InterruptWatcher::InterruptWatcher() = default;

InterruptWatcher::~InterruptWatcher() = default;

void InterruptWatcher::start()
{
    std::signal(SIGINT, signalHandler);
    std::signal(SIGTERM, signalHandler);
}

#else

namespace {

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptWatcher::~InterruptWatcher()
{
    if (thread_.joinable())
        thread_.join();
}

void InterruptWatcher::start()
{
    thread_ = std::thread([] {
        sigset_t set = stop_signals();
        int sig = 0;
        if (sigwait(&set, &sig) == 0)
            signalHandler(sig);
    });
}

#endif
