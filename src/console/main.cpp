// The composition root: start-up, the two worker threads, the status loop
// on the main thread, and the orderly stop.

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/config.h"
#include "console/signal_handler.h"
#include "console/status_screen.h"
#include "core/shared_state.h"
#include "handheld/poller.h"
#include "core/wire_format.h"
#include "discovery/discovery.h"
#include "platform/interrupt.h"
#include "platform/socket_layer.h"
#include "platform/standard_streams.h"
#include "presence/presence_options.h"
#include "presence/presence_publisher.h"

namespace {

// Start-up warnings go out before the first frame, so they are not lost
// under the status screen.
void print_warnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
}

} // namespace

int main()
{
    if (!prepare_standard_streams()) {
        std::fputs("Cannot open the null device for a closed standard stream\n", stderr);
        return 1;
    }
    if (!init_socket_layer()) {
        std::fputs("WASStartup() failure\n", stderr);
        return 1;
    }

    InterruptWatcher interrupts;

    const auto config = read_config(kConfigFileName);
    if (!config) {
        std::fputs("Failed to find ini file\n", stderr);
        return 1;
    }
    std::vector<std::string> warnings;
    const PresenceOptions presenceOptions = presence_options(*config, warnings);
    print_warnings(warnings);

    interrupts.start(signalHandler, [] { return !work.load(); });

    std::thread discordThread(runDiscord, config->appID, config->updateTimer, presenceOptions);
    // vitaIP=auto: discovery finds the handheld and hands the poller its address.
    const bool discover = discovery_requested(config->vitaIP);
    std::thread discoveryThread;
    HostSource hostOf = [host = config->vitaIP] { return host; };
    if (discover) {
        announce_discovery();
        discoveryThread = std::thread(runDiscovery, config->updateTimer);
        hostOf = discovered_host;
    }
    std::thread vitaThread(runVita, hostOf, kVitaPort, config->vitaTimeout, config->updateTimer);

    run_status_screen(config->appID, config->vitaIP, kVitaPort, config->updateTimer);

    std::fputs("Cleaning up...\n", stderr);
    discordThread.join();
    vitaThread.join();
    if (discoveryThread.joinable())
        discoveryThread.join();
    return 0;
}
