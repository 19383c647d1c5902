#include "platform/interrupt.h"

#include <csignal>

#include <pthread.h>

#include "core/signal_handler.h"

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
