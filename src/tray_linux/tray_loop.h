#pragma once

// The tray program's main loop: the session bus and the wake-up from the
// change waiter on one sd_event loop, on the thread that calls run().
//
// The change waiter is a thread of its own that waits on the shared
// records' change signal (core/change_signal.h) and, when they changed or
// a stop was asked for, wakes the loop through an eventfd; the loop then
// takes a snapshot and refreshes the icon's tooltip and menu. Nothing runs
// on a timer, and neither thread wakes without a cause but the waiter once
// per pause.
//
// Without a session bus the loop still runs, for the stop, and the bridge
// works on; that is said once.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include "core/game_settings.h"
#include "tray_linux/helper_programs.h"
#include "tray_linux/status_item.h"

struct TrayOptions {
    std::string appID;  // shown as on the status screen
    std::string vitaIP;
    int port = 0;
    std::vector<std::string> warnings;
    std::string logPath;      // what "Open log" opens
    std::string exePath;      // what "Start at login" names
    std::string checkProgram; // the console program, run as "<it> --check"
    std::string configDir;    // where the check runs, so it reads the same file
    GameSettingsMap games;    // the per-game sections, for the game's line
};

class TrayLoop {
public:
    TrayLoop(TrayOptions options, HelperPrograms& helpers);
    ~TrayLoop();
    TrayLoop(const TrayLoop&) = delete;
    TrayLoop& operator=(const TrayLoop&) = delete;

    // Connects to the session bus, shows the icon and runs the loop until a
    // stop has been asked for (request_stop, from the menu or a signal).
    void run();

    // Takes the icon off the bus, with a line in the log.
    void remove_icon();

private:
    class ChangeWaker;

    void connect_bus();
    void refresh();
    void clicked(int id);
    void toggle_start_at_login();
    static int on_wake(sd_event_source* source, int fd, std::uint32_t events, void* userdata);
    static int on_disconnected(sd_bus_message* message, void* userdata, sd_bus_error* error);
    static int on_drop_bus(sd_event_source* source, void* userdata);

    const TrayOptions options_;
    HelperPrograms& helpers_;

    std::unique_ptr<ChangeWaker> waker_;
    sd_event* event_ = nullptr;
    sd_bus* bus_ = nullptr;
    std::unique_ptr<StatusItem> item_;
    std::string tooltip_;    // what the icon shows
    std::string statusLine_; // what the log last got
};
