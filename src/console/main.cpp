// The composition root: start-up, the worker threads, the status loop on
// the main thread, and the orderly stop.

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bridge/startup.h"
#include "bridge/workers.h"
#include "check/setup_check.h"
#include "console/check_command.h"
#include "console/console_output.h"
#include "core/config.h"
#include "core/config_places.h"
#include "console/history_command.h"
#include "console/console_usage.h"
#include "console/pause_command.h"
#include "core/signal_handler.h"
#include "console/startup_failure.h"
#include "console/status_screen.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/change_signal.h"
#include "core/wire_format.h"
#include "core/xdg_config.h"
#include "platform/executable_dir.h"
#include "platform/instance_lock.h"
#include "platform/interrupt.h"
#include "platform/socket_layer.h"
#include "platform/standard_streams.h"

namespace {

// How long the stop waits for the console to take its last output; a
// stalled terminal gets no more, and the program ends anyway.
constexpr std::chrono::milliseconds kOutputGrace{1000};

// The working directory first; on Linux then the user's configuration
// folder, as for the tray and the user service; then the folder of the
// executable, for a program started with some other working directory (by
// Discord, or by a shortcut without "Start in").
ConfigPlaces config_places()
{
    ConfigPlaces places{""};
#ifndef _WIN32
    const std::string config = xdg_config_home();
    if (!config.empty())
        places.push_back(config + "/orvantel");
#endif
    const std::string beside = executable_dir();
    if (!beside.empty())
        places.push_back(beside);
    return places;
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = answer_information_options(argc, argv, kConsoleProgram))
        return *status;
    if (const auto status = answer_pause_options(argc, argv))
        return *status;
    if (const auto status = answer_history_option(argc, argv))
        return *status;
    if (!prepare_standard_streams()) {
        std::fputs("Cannot open the null device for a closed standard stream\n", stderr);
        return 1;
    }
    if (!init_socket_layer())
        return fail_start({"WASStartup() failure"});
    if (option_given(argc, argv, "--check"))
        return run_check_command(config_places(), option_given(argc, argv, "--verbose"), check_title(argc, argv));
    // Only what publishes is one per user: the options above run beside it.
    const InstanceLock single("the console program");
    if (single.state() == InstanceLock::State::kAnotherRuns)
        return fail_start({already_running_text(single.holder())});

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
    // A stop during the read ends it; the program then stops at once below.
    const std::optional<Startup> started = start_up(places, single, [] { return !work.load(); });
    if (!started) {
        // Nothing is pending yet; the failure is told, and waited on, directly.
        console->finish(kOutputGrace);
        return fail_start({"Failed to find ini file", config_places_hint(places)});
    }
    // Stopped during the read: what was read is no whole configuration, and
    // nothing has started yet.
    if (!work.load()) {
        post_message("Cleaning up...");
        console->finish(kOutputGrace);
        return 0;
    }
    const Config& config = started->config;
    // Once, before the first frame, so a pipe or file gets them; on a
    // terminal the frames show them as well.
    post_warnings(started->warnings);

    Workers workers(config, started->presence);

    run_status_screen(*console, config.appID, config.vitaIP, kVitaPort, config.updateTimer, started->warnings,
                      config.games);

    post_message("Cleaning up...");
    workers.join();
    console->finish(kOutputGrace);
    return 0;
}
