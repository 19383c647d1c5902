// The tray program's composition root: the same subsystems and
// configuration as the console program, with an icon in the desktop's
// notification area (over the session bus) and a log file in place of the
// console. Start-up, the worker threads, the bus loop on the main thread,
// and the orderly stop: the presence cleared first, then the icon taken
// away.

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bridge/workers.h"
#include "core/signal_handler.h"
#include "core/config.h"
#include "core/config_places.h"
#include "core/log_file.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/terminal_text.h"
#include "core/wire_format.h"
#include "platform/executable_dir.h"
#include "platform/interrupt.h"
#include "platform/socket_layer.h"
#include "platform/state_dir.h"
#include "platform/standard_streams.h"
#include "presence/presence_options.h"
#include "tray_linux/helper_programs.h"
#include "tray_linux/instance_lock.h"
#include "tray_linux/tray_loop.h"
#include "core/xdg_config.h"

namespace {

const char kUsage[] =
    "Usage: orvantel-tray [--version | --help]\n"
    "Runs Orvantel in the background with an icon in the notification area.\n"
    "It reads orvantel.ini from the directory it is started in, or else from\n"
    "~/.config/orvantel; its log is ~/.local/state/orvantel/orvantel-tray.log.\n"
    "Manual: man orvantel-tray\n";

// Before the log is open, and for a second start: standard error (the
// journal under systemd).
int say(const std::string& text, int status)
{
    std::fprintf(stderr, "%s\n", text.c_str());
    return status;
}

// The working directory first (the user unit sets it), then the user's
// configuration folder, where an autostart entry's program finds it.
ConfigPlaces config_places()
{
    ConfigPlaces places{""};
    const std::string config = xdg_config_home();
    if (!config.empty())
        places.push_back(config + "/orvantel");
    return places;
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0)
            return std::printf("orvantel-tray " ORVANTEL_VERSION "\n") < 0;
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
            return std::fputs(kUsage, stdout) < 0;
    }
    if (!prepare_standard_streams())
        return say("Cannot open the null device for a closed standard stream", 1);

    // A second start (the autostart entry and the unit, say) leaves the
    // first one alone.
    const InstanceLock single;
    if (single.state() == InstanceLock::State::kAnotherRuns)
        return say("Orvantel's tray program is already running", 0);
    if (!init_socket_layer())
        return say("WASStartup() failure", 1);

    // Made before any other thread, so that every thread starts with the
    // stop signals blocked.
    InterruptWatcher interrupts;
    const std::string logFolder = state_directory();
    LogFile log(logFolder.empty() ? std::string() : logFolder + "/orvantel-tray.log");
    std::string error;
    if (log.path().empty())
        return say("Cannot name the log file's folder: " + terminal_safe(why_no_state_directory()), 1);
    if (!log.open(error))
        return say("Cannot write the log file " + log.path() + ": " + error, 1);
    const InstalledSink logged(log);
    interrupts.start(signalHandler, [] { return !work.load(); });
    if (single.state() == InstanceLock::State::kUnavailable)
        post_message("A second instance cannot be told apart: " + single.reason());

    const ConfigPlaces places = config_places();
    const auto found = find_config_file(places);
    const auto config = found ? read_config(*found) : std::nullopt;
    if (!config) {
        post_message("Failed to find ini file");
        post_message(config_places_hint(places));
        return say("Failed to find ini file\n" + config_places_hint(places), 1);
    }
    const std::filesystem::path configPath = std::filesystem::absolute(*found);
    post_message("Started, with " + configPath.string());
    std::vector<ConfigWarning> noticed = config->warnings;
    const PresenceOptions presenceOptions = presence_options(*config, noticed);
    const std::vector<std::string> warnings = warning_texts(noticed);
    for (const std::string& warning : warnings)
        post_message(warning);

    const std::string programDir = executable_dir();
    HelperPrograms helpers;
    TrayLoop tray(TrayOptions{config->appID, config->vitaIP, kVitaPort, warnings, log.path(),
                              programDir + "/orvantel-tray", programDir + "/orvantel",
                              configPath.parent_path().string(), config->games},
                  helpers);
    Workers workers(*config, presenceOptions);
    tray.run();

    post_message("Cleaning up...");
    workers.join();
    tray.remove_icon();
    helpers.finish();
    post_message("Stopped");
    return 0;
}
