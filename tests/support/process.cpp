#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace testsupport {

std::string bin_path(const std::string& name)
{
    return std::string(ORVANTEL_BIN_DIR) + "/" + name;
}

namespace {

std::vector<std::string> child_environment(const std::map<std::string, std::string>& overrides)
{
    std::map<std::string, std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        const std::string line = *entry;
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            merged[line.substr(0, equals)] = line.substr(equals + 1);
    }
    for (const auto& [name, value] : overrides)
        merged[name] = value;
    std::vector<std::string> lines;
    for (const auto& [name, value] : merged)
        lines.push_back(name + "=" + value);
    return lines;
}

std::vector<char*> pointers(std::vector<std::string>& strings)
{
    std::vector<char*> result;
    for (auto& s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

[[noreturn]] void exec_child(const ProcessOptions& options, char* const* argv, char* const* envp)
{
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0)
        _exit(126);
    // Root may make a network namespace directly; others inside a user
    // namespace of their own.
    if (options.privateNetwork && unshare(CLONE_NEWNET) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        static const char message[] = "cannot make a private network namespace\n";
        [[maybe_unused]] auto written = write(STDERR_FILENO, message, sizeof message - 1);
        _exit(125);
    }
    // The test runner may block signals; the child starts clean.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execve(argv[0], argv, envp);
    _exit(127);
}

} // namespace

Process::Process(const ProcessOptions& options)
{
    // Prepared before fork: the child may only call async-signal-safe functions.
    std::vector<std::string> args = options.argv;
    std::vector<std::string> env = child_environment(options.env);
    const std::vector<char*> argv = pointers(args);
    const std::vector<char*> envp = pointers(env);

    int outFd = -1;
    int errFd = -1;
    if (options.terminal) {
        int master = -1;
        pid_ = forkpty(&master, nullptr, nullptr, nullptr);
        if (pid_ == 0)
            exec_child(options, argv.data(), envp.data());
        if (master >= 0) {
            fcntl(master, F_SETFD, FD_CLOEXEC);
            // The collector closes its copy when the child has gone.
            terminalFd_ = fcntl(master, F_DUPFD_CLOEXEC, 0);
        }
        outFd = master;
    } else {
        int out[2] = {-1, -1};
        int err[2] = {-1, -1};
        if ((!options.stdoutFd && pipe2(out, O_CLOEXEC) != 0) || (!options.stderrFd && pipe2(err, O_CLOEXEC) != 0))
            throw std::runtime_error("pipe failed");
        // What each standard stream of the child becomes: a descriptor, or kClosed.
        const int given[3] = {options.stdinFd.value_or(STDIN_FILENO), options.stdoutFd.value_or(out[1]),
                              options.stderrFd.value_or(err[1])};
        const bool closed[3] = {options.stdinFd == kClosed, options.stdoutFd == kClosed, options.stderrFd == kClosed};
        pid_ = fork();
        if (pid_ == 0) {
            for (int fd = 0; fd < 3; ++fd)
                if (!closed[fd] && given[fd] != fd)
                    dup2(given[fd], fd);
            for (int fd = 0; fd < 3; ++fd)
                if (closed[fd])
                    close(fd);
            exec_child(options, argv.data(), envp.data());
        }
        for (int fd : {out[1], err[1]})
            if (fd >= 0)
                close(fd);
        outFd = out[0];
        errFd = err[0];
    }
    if (pid_ < 0)
        throw std::runtime_error("fork failed");
    collector_ = std::thread([this, outFd, errFd] { collect(outFd, errFd); });
}

Process::~Process()
{
    if (!wait_exit(0ms)) {
        kill(pid_, SIGKILL);
        wait_exit(kDeadline);
    }
    if (collector_.joinable())
        collector_.join();
    if (terminalFd_ >= 0)
        close(terminalFd_);
}

void Process::type(const std::string& keys)
{
    if (terminalFd_ < 0)
        throw std::runtime_error("type() needs a child on a pseudo-terminal");
    for (std::size_t done = 0; done < keys.size();) {
        const ssize_t n = write(terminalFd_, keys.data() + done, keys.size() - done);
        if (n < 0 && errno != EINTR)
            throw std::runtime_error("cannot type on the pseudo-terminal");
        if (n > 0)
            done += static_cast<std::size_t>(n);
    }
}

void Process::collect(int outFd, int errFd)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = (outFd >= 0 ? 1 : 0) + (errFd >= 0 ? 1 : 0);
    while (open > 0) {
        if (poll(fds, 2, -1) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0)
                continue;
            char buffer[4096];
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                std::lock_guard<std::mutex> lock(mutex_);
                (i == 0 ? output_ : errors_).append(buffer, static_cast<std::size_t>(n));
                changed_.notify_all();
            } else if (n == 0 || errno != EINTR) {
                // End of file, or EIO once a pseudo-terminal's child is gone.
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    std::lock_guard<std::mutex> lock(mutex_);
    streamsClosed_ = true;
    changed_.notify_all();
}

std::string Process::output() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return output_;
}

std::string Process::errors() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return errors_;
}

bool Process::wait_text(std::string Process::*text, const std::function<bool(const std::string&)>& ready,
                        std::chrono::milliseconds deadline)
{
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, deadline, [&] { return ready(this->*text) || streamsClosed_; });
    return ready(this->*text);
}

bool Process::wait_output(const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds deadline)
{
    return wait_text(&Process::output_, ready, deadline);
}

bool Process::wait_errors(const std::function<bool(const std::string&)>& ready, std::chrono::milliseconds deadline)
{
    return wait_text(&Process::errors_, ready, deadline);
}

bool Process::wait_output_contains(const std::string& needle, std::chrono::milliseconds deadline)
{
    return wait_output([&](const std::string& text) { return text.find(needle) != std::string::npos; }, deadline);
}

bool Process::wait_errors_contains(const std::string& needle, std::chrono::milliseconds deadline)
{
    return wait_errors([&](const std::string& text) { return text.find(needle) != std::string::npos; }, deadline);
}

void Process::send_signal(int sig)
{
    if (!status_)
        kill(pid_, sig);
}

std::optional<int> Process::wait_exit(std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!status_) {
        int raw = 0;
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            break;
        }
        if (done < 0 || std::chrono::steady_clock::now() >= until)
            break;
        std::this_thread::sleep_for(5ms);
    }
    if (status_) {
        // What the child wrote just before it ended may still be in the pipes.
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_until(lock, until, [this] { return streamsClosed_; });
    }
    return status_;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline)
{
    const auto until = std::chrono::steady_clock::now() + deadline;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until)
            return condition();
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

std::size_t count_of(const std::string& text, const std::string& needle)
{
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + needle.size()))
        ++count;
    return count;
}

} // namespace testsupport
