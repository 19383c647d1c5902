// orvantel-discord-sim: a strict stand-in for the Discord desktop client's
// Rich Presence IPC, for users without Discord and for tests.

#include <cstdio>

#include "event_log.h"
#include "sim_endpoint.h"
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

    SimEndpoint endpoint;
    if (!endpoint.watch_stop_requests()) {
        std::fprintf(stderr, "orvantel-discord-sim: cannot watch for stop signals\n");
        return 1;
    }
    SimServer server(*options, log, endpoint);
    if (!server.listen())
        return 1;
    server.run();
    return 0;
}
