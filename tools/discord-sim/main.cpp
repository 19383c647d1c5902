// orvantel-discord-sim: a strict stand-in for the Discord desktop client's
// Rich Presence IPC, for users without Discord and for tests.

#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "event_log.h"
#include "sim_options.h"
#include "sim_server.h"

namespace {

int stopWrite = -1;

// Async-signal-safe: only write() to the loop's stop pipe.
void on_stop_signal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t ignored = write(stopWrite, &byte, 1);
}

} // namespace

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

    int stopPipe[2];
    if (pipe(stopPipe) != 0)
        return 1;
    stopWrite = stopPipe[1];
    fcntl(stopPipe[1], F_SETFL, O_NONBLOCK);
    struct sigaction stop {};
    stop.sa_handler = on_stop_signal;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    SimServer server(*options, log);
    if (!server.listen())
        return 1;
    server.run(stopPipe[0]);
    return 0;
}
