#pragma once

// Test support: run a real program with its own working directory and
// environment, watch what it writes, signal it, and wait for its exit, every
// wait bounded by a deadline.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace testsupport {

using namespace std::chrono_literals;

// A generous bound for waits on events that normally take milliseconds; the
// sanitizer builds run several times slower.
constexpr std::chrono::milliseconds kDeadline = 20s;

// Path of an executable built into the build tree's bin/ directory.
std::string bin_path(const std::string& name);

// For ProcessOptions' stream replacements: the child starts with that
// standard stream closed.
constexpr int kClosed = -1;

struct ProcessOptions {
    std::vector<std::string> argv;           // argv[0] is the program's path
    std::string cwd;                         // empty: the test's own
    std::map<std::string, std::string> env;  // added to or replacing the test's environment
    bool terminal = false;                   // standard output and error on a pseudo-terminal
    // A network namespace of its own with no interface up, so that a name
    // lookup (the host "NULL", say) fails at once instead of reaching the
    // machine's name server. Unix sockets still work; loopback does not.
    bool privateNetwork = false;
    // Replacements for the child's standard input, output and error: a
    // descriptor of the test's (it stays open in the test as well), or
    // kClosed. Unset: input is the test's own, output and errors are
    // collected. Not used with `terminal`.
    std::optional<int> stdinFd, stdoutFd, stderrFd;
};

// A running child process. Standard output and standard error are collected
// separately (on a pseudo-terminal both arrive as output), unless replaced. Destruction kills
// a child that still runs.
class Process {
public:
    explicit Process(const ProcessOptions& options);
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    int pid() const { return pid_; }

    // Snapshots of everything written so far.
    std::string output() const;
    std::string errors() const;

    // Waits until the collected output (or errors) satisfies `ready`, or the
    // deadline passes, or the process has ended and nothing more can come.
    bool wait_output(const std::function<bool(const std::string&)>& ready,
                     std::chrono::milliseconds deadline = kDeadline);
    bool wait_errors(const std::function<bool(const std::string&)>& ready,
                     std::chrono::milliseconds deadline = kDeadline);
    // Shorthand: waits until the output (or errors) contains `needle`.
    bool wait_output_contains(const std::string& needle, std::chrono::milliseconds deadline = kDeadline);
    bool wait_errors_contains(const std::string& needle, std::chrono::milliseconds deadline = kDeadline);

    void send_signal(int sig);

    // Types `keys` on the pseudo-terminal of a child started with `terminal`.
    void type(const std::string& keys);

    // The exit status, or 128 + signal number when a signal ended it; nothing
    // if it still runs when the deadline passes. Once it has ended, waits
    // (within the same deadline) until everything it wrote has been collected.
    std::optional<int> wait_exit(std::chrono::milliseconds deadline = kDeadline);

private:
    void collect(int outFd, int errFd);
    bool wait_text(std::string Process::*text, const std::function<bool(const std::string&)>& ready,
                   std::chrono::milliseconds deadline);

    int pid_ = -1;
    int terminalFd_ = -1; // the pseudo-terminal's master, for type()
    std::optional<int> status_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::string output_;
    std::string errors_;
    bool streamsClosed_ = false;
    std::thread collector_;
};

// Polls `condition` every few milliseconds until it holds or the deadline
// passes; its last value. For state that no event announces (files, /proc).
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline);

// Counts the occurrences of `needle` in `text`.
std::size_t count_of(const std::string& text, const std::string& needle);

} // namespace testsupport
