// The composition root: start-up, the two worker threads, the status loop
// on the main thread, and the orderly stop.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "console/console_output.h"
#include "core/config.h"
#include "console/signal_handler.h"
#include "console/status_screen.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "handheld/poller.h"
#include "core/wire_format.h"
#include "platform/interrupt.h"
#include "platform/socket_layer.h"
#include "platform/standard_streams.h"
#include "presence/presence_options.h"
#include "presence/presence_publisher.h"

namespace {

// How long the stop waits for the console to take its last output; a
// stalled terminal gets no more, and the program ends anyway.
constexpr std::chrono::milliseconds kOutputGrace{1000};

// Start-up warnings go out before the first frame, so they are not lost
// under the status screen.
void print_warnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        post_message(warning);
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

    // Declared before the watcher, whose thread posts through it, so that it
    // outlives that thread; made after it, so that the console's threads
    // start with the stop signals blocked.
    std::optional<ConsoleOutput> console;
    InterruptWatcher interrupts;
    console.emplace();
    install_output_sink(&*console);
    // Before anything that can block, so that a stop signal is always heard.
    interrupts.start(signalHandler, [] { return !work.load(); });

    const auto config = read_config(kConfigFileName);
    if (!config) {
        post_message("Failed to find ini file");
        return 1;
    }
    std::vector<std::string> warnings;
    const PresenceOptions presenceOptions = presence_options(*config, warnings);
    print_warnings(warnings);

    std::thread discordThread(runDiscord, config->appID, config->updateTimer, presenceOptions);
    std::thread vitaThread(runVita, config->vitaIP, kVitaPort, config->vitaTimeout, config->updateTimer);

    run_status_screen(*console, config->appID, config->vitaIP, kVitaPort, config->updateTimer);

    post_message("Cleaning up...");
    discordThread.join();
    vitaThread.join();
    console->finish(kOutputGrace);
    return 0;
}
