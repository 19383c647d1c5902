// The tray program's composition root: the same subsystems and
// configuration as the console program, with an icon in the desktop's
// notification area (over the session bus) and a log file in place of the
// console. Start-up, the worker threads, the bus loop on the main thread,
// and the orderly stop: the presence cleared first, then the icon taken
// away.

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bridge/startup.h"
#include "bridge/workers.h"
#include "core/signal_handler.h"
#include "core/config.h"
#include "core/config_places.h"
#include "core/information_options.h"
#include "core/log_file.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/terminal_text.h"
#include "core/wire_format.h"
#include "platform/executable_dir.h"
#include "platform/instance_lock.h"
#include "platform/interrupt.h"
#include "platform/socket_layer.h"
#include "platform/state_dir.h"
#include "platform/standard_streams.h"
#include "presence/presence_options.h"
#include "tray_linux/desktop_notice.h"
#include "tray_linux/helper_programs.h"
#include "tray_linux/tray_loop.h"
#include "core/xdg_config.h"

namespace {

const ProgramOption kOptions[] = {
    {"--version", nullptr, "print the version"},
    {"--help", "-h", "print this help"},
};

std::string usage();

const ProgramInformation kTrayProgram{"orvantel-tray", ORVANTEL_VERSION, kOptions, std::size(kOptions), usage};

std::string usage()
{
    return "Usage: orvantel-tray [--version | --help]\n"
           "Runs Orvantel in the background with an icon in the notification area.\n\n" +
        option_lines(kTrayProgram) +
        "\n"
        "It reads orvantel.ini from the directory it is started in, or else from\n"
        "~/.config/orvantel; its log is ~/.local/state/orvantel/orvantel-tray.log.\n"
        "Manual: man orvantel-tray\n";
}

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

// Without orvantel.ini nothing can run: said in the log (a line each), on
// standard error and, since a program started at login has neither in
// sight, as a desktop notification. The hint names the user's
// configuration folder first, where the file serves however the program
// is started.
int no_config_file(const ConfigPlaces& places)
{
    ConfigPlaces hintPlaces(places.rbegin(), places.rend());
    const std::string hint = config_places_hint(hintPlaces);
    post_message("Failed to find ini file");
    std::istringstream lines(hint);
    for (std::string line; std::getline(lines, line);)
        post_message(line);
    std::string error;
    if (!show_desktop_notice_now("Orvantel cannot start: no orvantel.ini", hint, error))
        post_message("No desktop notification (" + error + "): the log has it");
    return say("Failed to find ini file\n" + hint, 1);
}

} // namespace

int main(int argc, char** argv)
{
    if (const auto status = answer_information_options(argc, argv, kTrayProgram))
        return *status;
    if (!prepare_standard_streams())
        return say("Cannot open the null device for a closed standard stream", 1);

    // A second start (the autostart entry and the unit, or the console
    // program's user service) leaves the first one alone.
    const InstanceLock single("the tray program");
    if (single.state() == InstanceLock::State::kAnotherRuns)
        return say(already_running_text(single.holder()), 1);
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

    const ConfigPlaces places = config_places();
    const std::optional<Startup> started = start_up(places, single);
    if (!started)
        return no_config_file(places);
    const Config& config = started->config;
    const std::filesystem::path configPath = std::filesystem::absolute(started->configPath);
    post_message("Started, with " + configPath.string());
    post_warnings(started->warnings);

    const std::string programDir = executable_dir();
    HelperPrograms helpers;
    const bool homeScreenHidden = started->presence.homeScreen == HomeScreen::Hide;
    TrayLoop tray(TrayOptions{tray_status_source(config, started->warnings, homeScreenHidden), log.path(),
                              programDir + "/orvantel-tray", programDir + "/orvantel",
                              configPath.parent_path().string()},
                  helpers);
    Workers workers(config, started->presence);
    tray.run();

    post_message("Cleaning up...");
    workers.join();
    tray.remove_icon();
    helpers.finish();
    post_message("Stopped");
    return 0;
}
