#pragma once

// The tray program's main loop: the session bus and the change wake-up on
// one sd_event loop, on the thread that calls run().
//
// A change of the shared records (core/change_signal.h) or a stop request
// makes an eventfd readable, on the thread that noted it; the loop then
// takes a snapshot and refreshes the icon's tooltip and menu. Nothing runs
// on a timer, and nothing wakes without a cause.
//
// Without a session bus the loop still runs, for the stop, and the bridge
// works on; that is said once.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>
#include <systemd/sd-event.h>

#include "tray/status_text.h"
#include "tray_linux/helper_programs.h"
#include "tray_linux/status_item.h"

struct TrayOptions {
    TrayStatusSource status;
    std::string logPath;      // what "Open log" opens; "Play history" opens its table the same way
    std::string exePath;      // what "Start at login" names
    std::string checkProgram; // the console program, run as "<it> --check"
    std::string configDir;    // where the check runs, so it reads the same file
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

    // Shows `summary` and `body` as a desktop notification, from the loop's
    // thread (the call may come from any), with the summary in the log.
    void post_notice(const std::string& summary, const std::string& body);

private:
    class ChangeWaker;

    void connect_bus();
    void refresh();
    void clicked(int id);
    void toggle_start_at_login();
    void toggle_pause();
    void open_play_history();
    // Opens `path` with xdg-open, one viewer of `helperName` at a time; a
    // failure is told as a notice ("Cannot open <what>", ending `pathIs` and
    // the path).
    void open_in_viewer(const std::string& helperName, const std::string& path, const std::string& what,
                        const std::string& pathIs);
    void show_notices();
    static int on_wake(sd_event_source* source, int fd, std::uint32_t events, void* userdata);
    static int on_disconnected(sd_bus_message* message, void* userdata, sd_bus_error* error);
    static int on_drop_bus(sd_event_source* source, void* userdata);

    const TrayOptions options_;
    HelperPrograms& helpers_;

    std::unique_ptr<ChangeWaker> waker_;
    sd_event* event_ = nullptr;
    sd_bus* bus_ = nullptr;
    std::unique_ptr<StatusItem> item_;
    std::string tooltip_;    // what the log last got of the tooltip
    IconState icon_ = IconState::kNotShown; // and of the icon's drawing
    std::string statusLine_; // what the log last got

    std::mutex noticesLock_;
    std::vector<std::pair<std::string, std::string>> notices_; // summary and body; guarded by noticesLock_
};
