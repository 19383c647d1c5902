#pragma once

#include <chrono>
#include <functional>
#include <string>

// Where the poller connects on each pass: a constant (the configured vitaIP)
// or discovery's address in use. All are called on the poller thread; a
// constant sets `next` alone.
struct HostSource {
    // The host for this pass, at the start of every pass that may connect.
    // It may wait for a host; empty means none is known (the pass is then
    // skipped, `vitaOk` false).
    std::function<std::string()> next;
    // Set by a source that follows the handheld from address to address,
    // empty for a constant. Told once a connect to `host` has had no answer
    // for kUnansweredConnectMs: the handheld may have left that address, and
    // the source looks for it elsewhere. Returns at once.
    std::function<void(const std::string& host)> unanswered;
    // Set with `unanswered`: the host `next` would name now, without
    // waiting. While a connect that went unanswered still waits, every change
    // of the discovery record (change_signal.h) asks it; once it names another
    // host (or none), that connect is given up and the next pass starts at once.
    std::function<std::string()> current;
    // Set with `unanswered`: told of a failed pass at `host` (a connect that
    // failed or a record that is not the handheld's). The source looks for
    // the handheld elsewhere and returns where it found it, or empty when
    // it did not (or `host` itself); it waits no longer than `deadline`.
    std::function<std::string(const std::string& host, std::chrono::steady_clock::time_point deadline)> failed;
    // Set with `unanswered`: the pass at `host` brought the handheld's
    // record. Returns at once.
    std::function<void(const std::string& host)> answered;
};

// A handheld on the LAN answers a connect within milliseconds; one that has
// not answered for this long is likely no longer at that address.
constexpr long kUnansweredConnectMs = 1000;
