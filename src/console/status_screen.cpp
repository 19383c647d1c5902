#include "console/status_screen.h"

#include "core/output_sink.h"
#include "core/stop.h"
#include "core/terminal_text.h"
#include "platform/console.h"
#include "platform/standard_streams.h"

namespace {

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
        // An IPv6 address in brackets, so its last colon is not taken for the port's.
        const bool ipv6 = snapshot.vitaIP.find(':') != std::string::npos;
        frame += std::string("PS Vita: ") + (snapshot.vitaOk ? "connected to " : "connecting to ") + (ipv6 ? "[" : "")
            + terminal_safe(snapshot.vitaIP) + (ipv6 ? "]" : "") + ":" + std::to_string(snapshot.port) + "\n";
    }

    if (snapshot.vitaOk) {
        if (!snapshot.game.title.empty()) {
            const GameSettings& settings = snapshot.gameSettings;
            const bool renamed = !settings.title.empty() && settings.title != snapshot.game.title;
            frame += "Playing: " + terminal_safe(renamed ? settings.title : snapshot.game.title) + " ("
                + (renamed ? "renamed from " + terminal_safe(snapshot.game.title) + ", " : "")
                + terminal_safe(snapshot.game.titleId) + ")" + (settings.hide ? " (hidden)" : "") + "\n";
        } else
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
    for (const std::string& warning : snapshot.warnings)
        frame += terminal_safe(warning) + "\n";
    return frame;
}

void run_status_screen(ConsoleOutput& console, const std::string& appID, const std::string& vitaIP, int port,
                       long pauseMs, const std::vector<std::string>& warnings, const GameSettingsMap& games)
{
    const bool terminal = stdout_is_terminal();
    unsigned lossesShown = 0;
    while (work.load()) {
        StatusSnapshot snapshot = take_status_snapshot(appID, vitaIP, port, games);
        if (terminal)
            snapshot.warnings = warnings;
        console.show_frame(render_frame(snapshot));
        // However many connections were lost since the last pass: one line.
        const unsigned losses = vitaLinkLosses.load();
        if (losses != lossesShown) {
            console.output_line("Client disconnected");
            lossesShown = losses;
        }
        if (stdout_reader_gone()) {
            // Nobody reads the frames any more: stop in order, as a stop signal does.
            post_message("Standard output closed, exiting gracefully...");
            request_stop();
            break;
        }
        pause_ms(pauseMs);
    }
}
