#include "console/status_screen.h"

#include "core/stop.h"
#include "core/terminal_text.h"
#include "platform/console.h"
#include "platform/standard_streams.h"

namespace {

// Nobody reads the frames any more: stop in order, as a stop signal does.
void stop_for_closed_output()
{
    static const char message[] = "Standard output closed, exiting gracefully...\n";
    write_stderr_raw(message, sizeof message - 1);
    request_stop();
}

// Discovery's addresses and networks, as "a, b, c".
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + terminal_safe(item);
    return text;
}

} // namespace

std::string render_frame(const StatusSnapshot& snapshot)
{
    std::string frame = "Discord ID: " + terminal_safe(snapshot.appID) + "\n";

    frame += "Discord user: ";
    if (!snapshot.user.username.empty()) {
        frame += terminal_safe(snapshot.user.username) + "(#" + terminal_safe(snapshot.user.discriminator)
            + ") " + terminal_safe(snapshot.user.userId) + "\n";
    } else {
        frame += "not connected\n";
    }

    if (snapshot.discovery.on && snapshot.discovery.host.empty()) {
        frame += "PS Vita: searching " + (snapshot.discovery.searching.empty()
            ? std::string("(no network to search)") : joined(snapshot.discovery.searching)) + "\n";
    } else {
        frame += std::string("PS Vita: ") + (snapshot.vitaOk ? "connected to " : "connecting to ")
            + terminal_safe(snapshot.vitaIP) + ":" + std::to_string(snapshot.port) + "\n";
    }

    if (snapshot.vitaOk) {
        if (!snapshot.game.title.empty())
            frame += "Playing: " + terminal_safe(snapshot.game.title) + " (" + terminal_safe(snapshot.game.titleId) + ")\n";
        else
            frame += "At LiveArea\n";
    }

    if (snapshot.discovery.handhelds.size() > 1) {
        frame += "Several PS Vitas answered: " + joined(snapshot.discovery.handhelds)
            + "; to pick one, set vitaIP=<address> in orvantel.ini\n";
    }
    for (const std::string& note : snapshot.discovery.notes)
        frame += terminal_safe(note) + "\n";

    if (!snapshot.notice.empty())
        frame += terminal_safe(snapshot.notice) + "\n";
    return frame;
}

void run_status_screen(const std::string& appID, const std::string& vitaIP, int port, long pauseMs)
{
    const bool terminal = stdout_is_terminal();
    std::string lastFrame;
    while (work.load()) {
        const std::string frame = render_frame(take_status_snapshot(appID, vitaIP, port));
        if (terminal) {
            console_clear_screen();
            write_stdout(frame);
        } else if (frame != lastFrame) {
            write_stdout(frame);
            lastFrame = frame;
        }
        if (stdout_reader_gone()) {
            stop_for_closed_output();
            break;
        }
        pause_ms(pauseMs);
    }
}
