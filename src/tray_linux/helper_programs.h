#pragma once

// The programs the menu starts: the viewer of the log (through xdg-open)
// and `orvantel --check`. Each is started and waited for on a thread of its
// own, so the bus is never held by one. The argument vector is handed to
// the program as it is: no shell ever sees it.
//
// One program of each name at a time: a start while the last one of that
// name still runs is one line in the log, so a flood of clicks holds at
// most one child and one thread per name. A thread that has ended is
// joined at its name's next start or at finish().
//
// A program whose report matters (kReport) is ours: its standard output
// and error go to the log, one line each with its name in front, then its
// exit status; it is stopped (SIGTERM) when it outlives its time limit or
// at finish(). A launcher (kLaunch) gets /dev/null for
// its output and is left alone at the end, since what it started is the
// user's; its exit status is logged only when it is not 0.
//
// start() may be called from one thread (the bus loop's) and throws
// nothing; finish() and the destructor, from the owner's, join every
// waiting thread.

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How a program ended, for the one who started it.
struct HelperOutcome {
    bool started = false;
    std::string error;   // why it could not be started
    bool ended = false;       // it ended by itself, or at its time limit, with `status`
    bool tookTooLong = false; // stopped at its time limit
    int status = 0;
    std::string report;  // a report's output, as far as the log took it
};

class HelperPrograms {
public:
    enum class Kind { kReport, kLaunch };
    // Called on the program's waiting thread once it has ended (or could
    // not be started); not when finish() stops it.
    using Ended = std::function<void(const HelperOutcome&)>;

    HelperPrograms();
    // finish() unless it has run.
    ~HelperPrograms();
    HelperPrograms(const HelperPrograms&) = delete;
    HelperPrograms& operator=(const HelperPrograms&) = delete;

    // Starts `argv` (argv[0] a path, or a name looked up in PATH) in the
    // folder `cwd` (empty: this one), with standard input from /dev/null and
    // the default signal mask. A program that cannot be started, or whose
    // name still runs, is one line in the log.
    void start(const std::string& name, const std::vector<std::string>& argv, const std::string& cwd, Kind kind,
               long limitMs, Ended ended = {});

    // Stops the reports still running, leaves the launchers, and waits for
    // the threads. Nothing may be started afterwards.
    void finish();

private:
    struct Waiter {
        std::thread thread;
        bool ended = false; // its program has ended and been waited for
    };

    void run(const std::string& name, const std::vector<std::string>& argv, const std::string& cwd, Kind kind,
             long limitMs, const Ended& ended);
    HelperOutcome spawn_and_wait(const std::string& name, const std::vector<std::string>& argv, const std::string& cwd,
                                 Kind kind, long limitMs);
    HelperOutcome wait_for(const std::string& name, int pid, int output, Kind kind, long limitMs);
    void ended(const std::string& name);

    int closing_ = -1; // eventfd, readable once finish() runs
    std::mutex mutex_;
    std::map<std::string, Waiter> waiters_; // by program name; guarded by mutex_
    bool finished_ = false;                 // guarded by mutex_
};
