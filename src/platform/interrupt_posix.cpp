#include "platform/interrupt.h"

#include <csignal>

#include <pthread.h>
#include <unistd.h>


namespace {

sigset_t stop_signals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The terminal was closed: nobody will see the screen again.
    sigaddset(&set, SIGHUP);
    return set;
}

// Ends the process by `sig` with the signal's default action, so that the
// parent sees the usual status (130 for SIGINT, 143 for SIGTERM in a shell).
[[noreturn]] void end_by_signal(int sig)
{
    std::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    // Sent to this thread, where it is no longer blocked: delivered before
    // raise returns.
    raise(sig);
    _exit(128 + sig);
}

} // namespace

InterruptWatcher::InterruptWatcher()
{
    sigset_t set = stop_signals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

InterruptWatcher::~InterruptWatcher()
{
    if (!thread_.joinable())
        return;
    closing_.store(true);
    // Wakes the watcher from its sigwait; it sees closing_ and ends.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void InterruptWatcher::start(std::function<void(int)> onSignal, std::function<bool()> stopping)
{
    onSignal_ = std::move(onSignal);
    stopping_ = std::move(stopping);
    thread_ = std::thread([this] {
        sigset_t set = stop_signals();
        int sig = 0;
        while (sigwait(&set, &sig) == 0 && !closing_.load()) {
            // The orderly stop is already under way and may be stuck (on a
            // terminal that takes no output, say): end at once.
            if (stopping_())
                end_by_signal(sig);
            onSignal_(sig);
        }
    });
}
