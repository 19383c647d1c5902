// The composition root: start-up, the two worker threads, the status loop
// on the main thread, and the orderly stop.

#include <cstdio>
#include <string>
#include <vector>

#include "bridge/workers.h"
#include "core/config.h"
#include "core/config_places.h"
#include "console/information_options.h"
#include "console/signal_handler.h"
#include "console/startup_failure.h"
#include "console/status_screen.h"
#include "core/shared_state.h"
#include "core/wire_format.h"
#include "platform/executable_dir.h"
#include "platform/interrupt.h"
#include "platform/socket_layer.h"
#include "platform/standard_streams.h"
#include "presence/presence_options.h"

namespace {

// Start-up warnings go out once, before the first frame, so a pipe or file
// gets them; on a terminal the frames show them as well.
void print_warnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        std::fprintf(stderr, "%s\n", warning.c_str());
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

    InterruptWatcher interrupts;

    const ConfigPlaces places = config_places();
    const auto found = find_config_file(places);
    const auto config = found ? read_config(*found) : std::nullopt;
    if (!config)
        return fail_start({"Failed to find ini file", config_places_hint(places)});
    std::vector<std::string> warnings = config->warnings;
    const PresenceOptions presenceOptions = presence_options(*config, warnings);
    print_warnings(warnings);

    interrupts.start(signalHandler, [] { return !work.load(); });

    Workers workers(*config, presenceOptions);

    run_status_screen(config->appID, config->vitaIP, kVitaPort, config->updateTimer, warnings);

    std::fputs("Cleaning up...\n", stderr);
    workers.join();
    return 0;
}
