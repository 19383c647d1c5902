#include "platform/interrupt.h"

#include <cerrno>
#include <csignal>

#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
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
    // Wakes the watcher from its wait for a signal; it sees closing_ and ends.
    pthread_kill(thread_.native_handle(), SIGTERM);
    thread_.join();
}

void InterruptWatcher::start(std::function<void(int)> onSignal, std::function<bool()> stopping,
                             std::function<void()> onOutputLost)
{
    onSignal_ = std::move(onSignal);
    stopping_ = std::move(stopping);
    onOutputLost_ = std::move(onOutputLost);
    thread_ = std::thread([this] { watch(); });
}

void InterruptWatcher::take(int sig)
{
    // The orderly stop is already under way and may be stuck (on a
    // terminal that takes no output, say): end at once.
    if (stopping_())
        end_by_signal(sig);
    onSignal_(sig);
}

void InterruptWatcher::watch()
{
    const sigset_t set = stop_signals();
    // The signals alone, as they come: without a descriptor to spare, or
    // once the descriptor fails, so that a stop signal is still heard.
    const auto take_as_they_come = [&] {
        int sig = 0;
        while (!closing_.load() && sigwait(&set, &sig) == 0 && !closing_.load())
            take(sig);
    };
    const int signals = signalfd(-1, &set, SFD_CLOEXEC);
    if (signals < 0) {
        take_as_they_come();
        return;
    }
    // A terminal that goes sends SIGHUP; a pipe or socket whose reader has
    // gone polls as an error or a hang-up, asked for or not. A file never does.
    bool watchOutput = static_cast<bool>(onOutputLost_) && isatty(STDOUT_FILENO) == 0;
    for (;;) {
        pollfd events[] = {{signals, POLLIN, 0}, {STDOUT_FILENO, 0, 0}};
        if (poll(events, watchOutput ? 2 : 1, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if ((events[0].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (read(signals, &info, sizeof info) != static_cast<ssize_t>(sizeof info) || closing_.load())
                break;
            take(static_cast<int>(info.ssi_signo));
        } else if (watchOutput && (events[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            // Once: the descriptor stays in that state.
            watchOutput = false;
            if (!stopping_())
                onOutputLost_();
        }
    }
    close(signals);
    take_as_they_come();
}
