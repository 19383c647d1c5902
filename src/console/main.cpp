// The composition root: start-up, the worker threads, the status loop on
// the main thread, and the orderly stop.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bridge/workers.h"
#include "check/setup_check.h"
#include "console/check_command.h"
#include "console/console_output.h"
#include "core/config.h"
#include "core/config_places.h"
#include "console/information_options.h"
#include "core/signal_handler.h"
#include "console/startup_failure.h"
#include "console/status_screen.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/stop.h"
#include "core/wire_format.h"
#include "platform/executable_dir.h"
#include "platform/interrupt.h"
#include "platform/socket_layer.h"
#include "platform/standard_streams.h"
#include "presence/presence_options.h"

namespace {

// How long the stop waits for the console to take its last output; a
// stalled terminal gets no more, and the program ends anyway.
constexpr std::chrono::milliseconds kOutputGrace{1000};

// Start-up warnings go out once, before the first frame, so a pipe or file
// gets them; on a terminal the frames show them as well.
void print_warnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        post_message(warning);
}

// The working directory first, then the folder of the executable, for a
// program started with some other working directory (by Discord, or by a
// shortcut without "Start in").
ConfigPlaces config_places()
{
    ConfigPlaces places{""};
    const std::string beside = executable_dir();
    if (!beside.empty())
        places.push_back(beside);
    return places;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = answer_information_options(argc, argv))
        return *status;
    if (!prepare_standard_streams()) {
        std::fputs("Cannot open the null device for a closed standard stream\n", stderr);
        return 1;
    }
    if (!init_socket_layer())
        return fail_start({"WASStartup() failure"});
    if (check_requested(argc, argv))
        return run_check_command(config_places());

    // Declared before the watcher, whose thread posts through it, so that it
    // outlives that thread; made after it, so that the console's threads
    // start with the stop signals blocked.
    std::optional<ConsoleOutput> console;
    InterruptWatcher interrupts;
    console.emplace();
    install_output_sink(&*console);
    // Before anything that can block, so that a stop signal is always heard.
    interrupts.start(signalHandler, [] { return !work.load(); }, [] {
        // Nobody reads the frames any more: stop in order, as a stop signal does.
        post_message("Standard output closed, exiting gracefully...");
        request_stop();
    });

    const ConfigPlaces places = config_places();
    const auto found = find_config_file(places);
    const auto config = found ? read_config(*found) : std::nullopt;
    if (!config) {
        // Nothing is pending yet; the failure is told, and waited on, directly.
        console->finish(kOutputGrace);
        return fail_start({"Failed to find ini file", config_places_hint(places)});
    }
    std::vector<std::string> warnings = config->warnings;
    const PresenceOptions presenceOptions = presence_options(*config, warnings);
    print_warnings(warnings);

    Workers workers(*config, presenceOptions);

    run_status_screen(*console, config->appID, config->vitaIP, kVitaPort, config->updateTimer, warnings,
                      config->games);

    post_message("Cleaning up...");
    workers.join();
    console->finish(kOutputGrace);
    return 0;
}
