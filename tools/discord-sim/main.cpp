// orvantel-discord-sim: a strict stand-in for the Discord desktop client's
// Rich Presence IPC, for users without Discord and for tests.

#include <csignal>
#include <cstdio>

#include <signal.h>
#include <sys/signalfd.h>

#include "event_log.h"
#include "sim_options.h"
#include "sim_server.h"

int main(int argc, char** argv)
{
    bool help = false;
    const auto options = parse_options(argc, argv, help);
    if (!options)
        return help ? 0 : 2;

    EventLog log;
    if (!options->logPath.empty() && !log.open(options->logPath)) {
        std::fprintf(stderr, "orvantel-discord-sim: cannot write the log file\n");
        return 1;
    }

    // The stop signals are read from a descriptor in the server's poll loop
    // rather than run as a handler, so none can slip in unnoticed between
    // two polls.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigprocmask(SIG_BLOCK, &stopSignals, nullptr);
    const int stopFd = signalfd(-1, &stopSignals, SFD_CLOEXEC);
    if (stopFd < 0) {
        std::fprintf(stderr, "orvantel-discord-sim: cannot watch for stop signals\n");
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);

    SimServer server(*options, log);
    if (!server.listen())
        return 1;
    server.run(stopFd);
    return 0;
}
