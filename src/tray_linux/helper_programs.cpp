#include "tray_linux/helper_programs.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>

#include "core/output_sink.h"
#include "tray/check_summary.h"

extern char** environ;

namespace {

// What the log takes of one report; the rest is dropped with a note.
constexpr std::size_t kReportCapBytes = kCheckReportCapBytes;

std::string status_text(int status)
{
    if (WIFEXITED(status))
        return "ended with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return "ended by signal " + std::to_string(WTERMSIG(status));
    return "ended";
}

// Posts each whole line of `pending` and keeps the unfinished rest.
void post_lines(const std::string& name, std::string& pending)
{
    for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
        post_message(name + ": " + pending.substr(0, end));
        pending.erase(0, end + 1);
    }
}

} // namespace

HelperPrograms::HelperPrograms()
    : closing_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

HelperPrograms::~HelperPrograms()
{
    finish();
    if (closing_ >= 0)
        close(closing_);
}

void HelperPrograms::finish()
{
    if (closing_ >= 0) {
        const std::uint64_t one = 1;
        (void)!write(closing_, &one, sizeof one);
    }
    std::map<std::string, Waiter> waiters;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
        waiters.swap(waiters_);
    }
    for (auto& [name, waiter] : waiters)
        waiter.thread.join();
}

void HelperPrograms::start(const std::string& name, const std::vector<std::string>& argv, const std::string& cwd,
                           Kind kind, long limitMs, Ended ended)
{
    std::thread last; // of the program of this name that has ended
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (finished_)
            return;
        const auto found = waiters_.find(name);
        if (found != waiters_.end()) {
            if (!found->second.ended) {
                post_message(name + ": still running");
                return;
            }
            last = std::move(found->second.thread);
            waiters_.erase(found);
        }
    }
    // With the lock let go: it has nothing left to do but tell how its
    // program ended and return. Joined before the next starts, whose thread
    // then takes its stack.
    if (last.joinable())
        last.join();
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_)
        return;
    try {
        Waiter& waiter = waiters_[name];
        waiter.thread = std::thread(&HelperPrograms::run, this, name, argv, cwd, kind, limitMs, std::move(ended));
    } catch (const std::exception& error) {
        // No thread, no program: the name is free again.
        waiters_.erase(name);
        post_message("Cannot start " + name + ": " + error.what());
    }
}

void HelperPrograms::ended(const std::string& name)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto waiter = waiters_.find(name);
    if (waiter != waiters_.end())
        waiter->second.ended = true;
}

void HelperPrograms::run(const std::string& name, const std::vector<std::string>& argv, const std::string& cwd,
                         Kind kind, long limitMs, const Ended& whenEnded)
{
    HelperOutcome outcome = spawn_and_wait(name, argv, cwd, kind, limitMs);
    ended(name);
    if (whenEnded && (!outcome.started || outcome.ended))
        whenEnded(outcome);
}

HelperOutcome HelperPrograms::spawn_and_wait(const std::string& name, const std::vector<std::string>& argv,
                                             const std::string& cwd, Kind kind, long limitMs)
{
    HelperOutcome failed;
    int pipeFds[2] = {-1, -1};
    if (kind == Kind::kReport && pipe2(pipeFds, O_CLOEXEC) != 0) {
        failed.error = std::strerror(errno);
        post_message("Cannot start " + name + ": " + failed.error);
        return failed;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (!cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    if (kind == Kind::kReport) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
    }
    // The program's stop signals are blocked in every thread (they are
    // taken by sigwait); a child must get them as usual.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        sigaddset(&stops, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = -1;
    const int spawned = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (pipeFds[1] >= 0)
        close(pipeFds[1]);
    if (spawned != 0) {
        failed.error = argv[0] + ": " + std::strerror(spawned);
        post_message("Cannot start " + failed.error);
        if (pipeFds[0] >= 0)
            close(pipeFds[0]);
        return failed;
    }
    return wait_for(name, pid, pipeFds[0], kind, limitMs);
}

HelperOutcome HelperPrograms::wait_for(const std::string& name, int pid, int output, Kind kind, long limitMs)
{
    HelperOutcome outcome;
    outcome.started = true;
    using Clock = std::chrono::steady_clock;
    // pidfd: readable once the program has ended, so one poll waits for its
    // end, its output and the stop together.
    const int process = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    auto deadline = Clock::now() + std::chrono::milliseconds(limitMs);
    std::string pending;
    std::size_t taken = 0;
    int signalled = 0; // the last signal sent: SIGTERM first, SIGKILL when that is not enough
    bool ended = false;
    while (process >= 0) {
        pollfd fds[3] = {{process, POLLIN, 0}, {signalled ? -1 : closing_, POLLIN, 0}, {output, POLLIN, 0}};
        const bool limited = kind == Kind::kReport && signalled != SIGKILL;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int ready = poll(fds, 3, limited ? static_cast<int>(std::max<long long>(left, 0)) : -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            break;
        if (fds[2].revents) {
            char buffer[4096];
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n > 0) {
                if (taken < kReportCapBytes) {
                    pending.append(buffer, static_cast<std::size_t>(n));
                    outcome.report.append(buffer, static_cast<std::size_t>(n));
                }
                taken += static_cast<std::size_t>(n);
                post_lines(name, pending);
                continue;
            }
            close(output);
            output = -1;
            continue;
        }
        if (fds[0].revents) {
            ended = true;
            break;
        }
        // The end of the tray program, or the time limit.
        if (kind == Kind::kLaunch)
            break;
        if (!signalled) {
            outcome.tookTooLong = !fds[1].revents;
            post_message(name + (outcome.tookTooLong ? ": took too long, stopped" : ": stopped, since the tray program ends"));
        }
        signalled = signalled ? SIGKILL : SIGTERM;
        kill(pid, signalled);
        deadline = Clock::now() + std::chrono::seconds(2);
    }
    if (!pending.empty())
        post_message(name + ": " + pending);
    if (taken > kReportCapBytes)
        post_message(name + ": (" + std::to_string(taken - kReportCapBytes) + " more bytes left out)");
    int status = 0;
    if (ended && waitpid(pid, &status, 0) == pid) {
        if (kind == Kind::kReport || status != 0)
            post_message(name + " " + status_text(status));
        outcome.ended = !signalled || outcome.tookTooLong;
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    if (output >= 0)
        close(output);
    if (process >= 0)
        close(process);
    return outcome;
}
