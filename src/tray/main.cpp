// The background program's composition root: the same subsystems and
// configuration as the console program, with the notification-area icon
// and a log file in place of the console. Start-up, the worker
// threads, the hidden window's message loop on the main thread, and the
// orderly stop.

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include "base/wide_text.h"
#include "bridge/workers.h"
#include "core/config.h"
#include "core/config_places.h"
#include "core/log_file.h"
#include "core/output_sink.h"
#include "core/wire_format.h"
#include "platform/executable_dir.h"
#include "platform/socket_layer.h"
#include "platform/state_dir.h"
#include "presence/presence_options.h"
#include "tray/run_value.h"
#include "tray/single_instance.h"
#include "tray/tray_window.h"

namespace {

constexpr const char* kAlreadyRunning = "Orvantel is already running: its icon is in the notification area of "
                                        "the taskbar (perhaps among the hidden icons, behind the arrow).";

// Start-up failures: there is no console to print to, so each is one
// message box with the console program's text.
int fail(const std::string& text)
{
    MessageBoxW(nullptr, wide_from_utf8(text).c_str(), L"Orvantel", MB_OK | MB_ICONERROR);
    return 1;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    // A second start (the Run value and a double-click, say) leaves the
    // first one alone, and says where it is: its icon may be among the
    // hidden ones.
    const SingleInstance single;
    if (single.another_runs()) {
        MessageBoxW(nullptr, wide_from_utf8(kAlreadyRunning).c_str(), L"Orvantel", MB_OK | MB_ICONINFORMATION);
        return 0;
    }

    if (!init_socket_layer())
        return fail("WASStartup() failure");

    // Started at login, the program's working directory is not its folder.
    const ConfigPlaces places{executable_dir()};
    const auto found = places.front().empty() ? std::nullopt : find_config_file(places);
    const auto config = found ? read_config(*found) : std::nullopt;
    if (!config)
        return fail("Failed to find ini file\n" + config_places_hint(places));
    // Shown as Windows writes paths.
    std::string configPath = *found;
    std::replace(configPath.begin(), configPath.end(), '/', '\\');

    const std::string logFolder = state_directory();
    LogFile log(logFolder.empty() ? std::string() : logFolder + "\\orvantel.log");
    std::string error = "Windows cannot say where the local application data is";
    if (log.path().empty() || !log.open(error))
        return fail("Cannot write the log file " + log.path() + " (" + error + ")");
    const InstalledSink logged(log);
    post_message("Started, with " + configPath);

    std::vector<ConfigWarning> noticed = config->warnings;
    const PresenceOptions presenceOptions = presence_options(*config, noticed);
    const std::vector<std::string> warnings = warning_texts(noticed);
    for (const std::string& warning : warnings)
        post_message(warning);

    std::optional<Workers> workers;
    std::optional<TrayWindow> window;
    bool finished = false;
    // Once, from the window's WM_ENDSESSION or after its loop: the
    // presence is cleared and the threads end before the icon goes.
    const auto finishStop = [&] {
        if (finished)
            return;
        finished = true;
        post_message("Cleaning up...");
        if (workers)
            workers->join();
        window->remove_icon();
        post_message("Stopped");
    };

    window.emplace(TrayOptions{config->appID, config->vitaIP, kVitaPort, config->updateTimer,
                               wide_from_utf8(log.path()), wide_from_utf8(executable_path()), warnings,
                               config->games},
                   finishStop);
    DWORD windowError = 0;
    if (!window->create(instance, windowError))
        return fail("Cannot create the program's window (error " + std::to_string(windowError) + ")");

    workers.emplace(*config, presenceOptions);
    window->run();
    finishStop();
    window.reset();
    return 0;
}
