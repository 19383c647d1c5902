#pragma once

// Finding the handheld on the LAN (vitaIP=auto) and following it when its
// address changes: the discovery thread runs the Discoverer (discoverer.h,
// which says what it does) over this computer's facts and probes
// (system_env.h). At most one sweep runs at a time, and none ever holds up
// the poller, the screen or the stop.

#include <memory>
#include <string>

#include "handheld/host_source.h"

// True when `vitaIP` asks for discovery: "auto" in any letter case.
bool discovery_requested(const std::string& vitaIP);

// Marks discovery on in the shared records, with the networks it will
// search (asking the system, sending nothing); called by the root before
// the worker threads start, so the first frame already names them.
void announce_discovery();

// The discovery thread: its io_context, the Discoverer over this
// computer's facts, and the host source through which the poller talks to
// it. The poller's news (a record, a failed pass, a connect that goes
// unanswered) is posted to the io_context; nothing else crosses threads
// but the `discovery` shared record.
class Discovery {
public:
    // `pauseMs` is the poller's pause: discovery looks at the networks and
    // the backoff once per pause.
    explicit Discovery(long pauseMs);
    ~Discovery();
    Discovery(const Discovery&) = delete;
    Discovery& operator=(const Discovery&) = delete;

    // The discovery thread's body: runs until `work` is false; a stop ends it
    // at once, whatever probes are in flight.
    void run();

    // The handheld poller's host source, for as long as this object lives.
    // `next`, at the start of each pass: the address in use, waiting until
    // discovery knows one or the program stops (then empty). When discovery
    // has dropped the address it handed out last, it returns empty once at
    // once, so that pass ends the link instead of waiting with it up.
    // `unanswered` sends discovery looking at once; `failed` does too and
    // waits for its answer (host_source.h); `current` is the address in use
    // now.
    HostSource host_source();

private:
    struct Loop;
    std::unique_ptr<Loop> loop_;
};
