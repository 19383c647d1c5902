#include "tray_linux/tray_loop.h"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <optional>

#include "core/change_signal.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/sharing_pause.h"
#include "core/status_snapshot.h"
#include "history/history_report.h"
#include "tray/status_text.h"
#include "tray_linux/autostart.h"
#include "tray_linux/bus_callback.h"
#include "tray_linux/desktop_notice.h"
#include "tray/check_summary.h"

// Makes an eventfd readable whenever the records change or the stop comes,
// on the thread that noted it: the tray's event loop wakes on it, and with
// nothing changing nothing wakes.
class TrayLoop::ChangeWaker {
public:
    ChangeWaker() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
        changes_.emplace([this] { poke(); });
        stop_.emplace([this] { poke(); });
    }
    ~ChangeWaker()
    {
        // No callback may write to the descriptor once it is closed.
        stop_.reset();
        changes_.reset();
        if (fd_ >= 0)
            close(fd_);
    }
    ChangeWaker(const ChangeWaker&) = delete;
    ChangeWaker& operator=(const ChangeWaker&) = delete;

    int fd() const { return fd_; }

    void poke()
    {
        const std::uint64_t one = 1;
        (void)!write(fd_, &one, sizeof one);
    }

private:
    const int fd_;
    std::optional<ChangeListener> changes_;
    std::optional<StopListener> stop_;
};

TrayLoop::TrayLoop(TrayOptions options, HelperPrograms& helpers)
    : options_(std::move(options)), helpers_(helpers)
{
}

TrayLoop::~TrayLoop()
{
    remove_icon();
    waker_.reset();
    sd_event_unref(event_);
}

void TrayLoop::run()
{
    waker_ = std::make_unique<ChangeWaker>();
    int r = sd_event_new(&event_);
    if (r >= 0)
        r = sd_event_add_io(event_, nullptr, waker_->fd(), EPOLLIN, on_wake, this);
    if (r < 0) {
        post_message(std::string("Cannot start the tray's event loop: ") + std::strerror(-r) + "; stopping");
        request_stop();
        return;
    }
    connect_bus();
    refresh();
    if (work.load())
        sd_event_loop(event_);
    // Replies to the last calls (the Quit click's among them) go out now.
    if (bus_)
        sd_bus_flush(bus_);
}

void TrayLoop::connect_bus()
{
    int r = sd_bus_open_user(&bus_);
    if (r >= 0)
        r = sd_bus_attach_event(bus_, event_, SD_EVENT_PRIORITY_NORMAL);
    // The connection outlives the event loop: its end takes the icon away,
    // which remove_icon() does only once the presence has been cleared.
    if (r >= 0)
        r = sd_bus_set_close_on_exit(bus_, 0);
    if (r < 0) {
        post_message(std::string("No session bus (") + std::strerror(-r)
                     + "): no tray icon. A desktop session provides one, with a tray host (GNOME only with the "
                       "AppIndicator extension). The bridge runs on without the icon");
        bus_ = sd_bus_flush_close_unref(bus_);
        return;
    }
    sd_bus_match_signal(bus_, nullptr, "org.freedesktop.DBus.Local", "/org/freedesktop/DBus/Local",
                        "org.freedesktop.DBus.Local", "Disconnected", on_disconnected, this);
    MenuActions actions;
    actions.clicked = [this](int id) { clicked(id); };
    actions.startsAtLogin = [this] { return starts_at_login(options_.exePath); };
    actions.paused = [] { return sharingPaused.load(); };
    item_ = std::make_unique<StatusItem>(bus_, actions);
    int error = 0;
    if (!item_->start(error)) {
        post_message(std::string("Cannot put the tray icon on the session bus: ") + std::strerror(-error)
                     + "; the bridge runs on without it");
        item_.reset();
    }
}

int TrayLoop::on_wake(sd_event_source*, int fd, std::uint32_t, void* userdata)
{
    auto* self = static_cast<TrayLoop*>(userdata);
    std::uint64_t count = 0;
    (void)!read(fd, &count, sizeof count);
    if (!work.load())
        return sd_event_exit(self->event_, 0);
    // An error return would end the wake-up's source: the next change
    // tries again.
    guarded([self] {
        self->refresh();
        self->show_notices();
        return 0;
    });
    return 0;
}

int TrayLoop::on_disconnected(sd_bus_message*, void* userdata, sd_bus_error*)
{
    auto* self = static_cast<TrayLoop*>(userdata);
    return guarded([self] {
        post_message("The session bus has gone: no tray icon. The bridge runs on without it");
        // Not from inside the bus's own dispatch.
        sd_event_add_defer(self->event_, nullptr, on_drop_bus, self);
        return 0;
    });
}

int TrayLoop::on_drop_bus(sd_event_source* source, void* userdata)
{
    auto* self = static_cast<TrayLoop*>(userdata);
    const int r = guarded([self] {
        self->item_.reset();
        self->bus_ = sd_bus_flush_close_unref(self->bus_);
        return 0;
    });
    sd_event_source_unref(source);
    return r;
}

void TrayLoop::refresh()
{
    const TrayText text = current_tray_text(options_.status);
    if (text.logLine != statusLine_) {
        statusLine_ = text.logLine;
        post_message(statusLine_);
    }
    if (text.tooltipLine != tooltip_) {
        tooltip_ = text.tooltipLine;
        post_message("Tooltip: " + tooltip_);
    }
    if (text.icon != icon_) {
        icon_ = text.icon;
        post_message(std::string("Icon drawn as ") + icon_state_name(icon_));
    }
    if (item_) {
        std::vector<std::string> lines = text.lines;
        lines.insert(lines.end(), text.warnings.begin(), text.warnings.end());
        item_->show(ItemLook{text.icon, text.headline, text.detail}, lines);
    }
}

void TrayLoop::clicked(int id)
{
    switch (id) {
    case kMenuOpenLog:
        open_in_viewer("xdg-open", options_.logPath, "the log", "The log is ");
        break;
    case kMenuStartAtLogin:
        toggle_start_at_login();
        break;
    case kMenuCheckSetup:
        post_message("Check setup: " + options_.checkProgram + " --check");
        helpers_.start("Check setup", {options_.checkProgram, "--check"}, options_.configDir,
                       HelperPrograms::Kind::kReport, kCheckSetupLimitMs, [this](const HelperOutcome& outcome) {
                           const CheckSummary summary = !outcome.started ? check_not_started(outcome.error)
                               : outcome.tookTooLong ? check_took_too_long(kCheckSetupLimitMs / 1000)
                                                     : summarize_check(outcome.report, outcome.status);
                           post_notice(summary.title, summary.body);
                       });
        break;
    case kMenuPauseSharing:
        toggle_pause();
        break;
    case kMenuPlayHistory:
        open_play_history();
        break;
    case kMenuQuit:
        if (work.load()) {
            post_message("Quit chosen, exiting gracefully...");
            request_stop();
        }
        break;
    }
}

void TrayLoop::post_notice(const std::string& summary, const std::string& body)
{
    {
        std::lock_guard<std::mutex> lock(noticesLock_);
        notices_.emplace_back(summary, body);
    }
    if (waker_)
        waker_->poke();
}

void TrayLoop::show_notices()
{
    std::vector<std::pair<std::string, std::string>> notices;
    {
        std::lock_guard<std::mutex> lock(noticesLock_);
        notices.swap(notices_);
    }
    for (const auto& [summary, body] : notices) {
        post_message("Notice: " + summary);
        show_desktop_notice(bus_, summary, body);
    }
}

void TrayLoop::toggle_start_at_login()
{
    const bool start = !starts_at_login(options_.exePath);
    std::string error;
    if (!set_start_at_login(options_.exePath, start, error))
        post_message("Cannot change Start at login: " + error);
    else if (start)
        post_message("Start at login: on, " + autostart_path() + " starts " + options_.exePath);
    else
        post_message("Start at login: off, " + autostart_path() + " removed");
    if (item_)
        item_->menu_changed();
}

void TrayLoop::toggle_pause()
{
    toggle_sharing_pause();
    if (item_)
        item_->menu_changed();
}

void TrayLoop::open_play_history()
{
    if (const auto path = write_history_table_file())
        open_in_viewer("xdg-open play-history.txt", *path, "the play history", "The table is ");
}

void TrayLoop::open_in_viewer(const std::string& helperName, const std::string& path, const std::string& what,
                              const std::string& pathIs)
{
    const std::string where = pathIs + path;
    helpers_.start(helperName, {"xdg-open", path}, "", HelperPrograms::Kind::kLaunch, 0,
                   [this, what, where](const HelperOutcome& outcome) {
                       if (!outcome.started)
                           post_notice("Cannot open " + what, "xdg-open cannot be started (" + outcome.error
                                                                  + "); it comes with xdg-utils. " + where);
                       else if (outcome.status != 0)
                           post_notice("Cannot open " + what, "xdg-open ended with status "
                                                                  + std::to_string(outcome.status)
                                                                  + ": the desktop may have no viewer for text. "
                                                                  + where);
                   });
}

void TrayLoop::remove_icon()
{
    const bool shown = item_ != nullptr;
    if (item_)
        item_->remove();
    item_.reset();
    // The name goes with the connection: the tray host drops the icon.
    bus_ = sd_bus_flush_close_unref(bus_);
    if (shown)
        post_message("Tray icon removed");
}
