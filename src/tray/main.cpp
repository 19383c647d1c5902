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
#include "bridge/startup.h"
#include "bridge/workers.h"
#include "core/config.h"
#include "core/config_places.h"
#include "core/log_file.h"
#include "core/output_sink.h"
#include "core/wire_format.h"
#include "platform/executable_dir.h"
#include "platform/instance_lock.h"
#include "platform/socket_layer.h"
#include "platform/state_dir.h"
#include "presence/presence_options.h"
#include "tray/run_value.h"
#include "tray/tray_window.h"

namespace {

// How a second start names this program, and where it then sends the user.
constexpr const char* kThisProgram = "the tray program";
constexpr const char* kWhereItsIconIs = " Its icon is in the notification area of the taskbar (perhaps among the "
                                        "hidden icons, behind the arrow).";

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
    // A second start (the Run value and a double-click, or the console
    // program beside it) leaves the first one alone, and says which it is;
    // a tray program's icon may be among the hidden ones.
    const InstanceLock single(kThisProgram);
    if (single.state() == InstanceLock::State::kAnotherRuns) {
        const bool tray = single.holder() && single.holder()->program == kThisProgram;
        const std::string text = already_running_text(single.holder()) + "." + (tray ? kWhereItsIconIs : "");
        MessageBoxW(nullptr, wide_from_utf8(text).c_str(), L"Orvantel", MB_OK | MB_ICONINFORMATION);
        return 1;
    }

    if (!init_socket_layer())
        return fail("WASStartup() failure");

    // Started at login, the program's working directory is not its folder.
    const ConfigPlaces places{executable_dir()};
    // Without its folder it reads nothing: the working directory is not its.
    const std::optional<Startup> started = places.front().empty() ? std::nullopt : start_up(places, single);
    if (!started)
        return fail("Failed to find ini file\n" + config_places_hint(places));
    const Config& config = started->config;
    // Shown as Windows writes paths.
    std::string configPath = started->configPath;
    std::replace(configPath.begin(), configPath.end(), '/', '\\');

    const std::string logFolder = state_directory();
    LogFile log(logFolder.empty() ? std::string() : logFolder + "\\orvantel.log");
    std::string error = "Windows cannot say where the local application data is";
    if (log.path().empty() || !log.open(error))
        return fail("Cannot write the log file " + log.path() + " (" + error + ")");
    const InstalledSink logged(log);
    post_message("Started, with " + configPath);
    post_warnings(started->warnings);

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

    const bool homeScreenHidden = started->presence.homeScreen == HomeScreen::Hide;
    window.emplace(TrayOptions{tray_status_source(config, started->warnings, homeScreenHidden), config.updateTimer,
                               wide_from_utf8(log.path()), wide_from_utf8(executable_path())},
                   finishStop);
    DWORD windowError = 0;
    if (!window->create(instance, windowError))
        return fail("Cannot create the program's window (error " + std::to_string(windowError) + ")");

    workers.emplace(config, started->presence);
    window->run();
    finishStop();
    window.reset();
    return 0;
}
