#include "console/status_screen.h"

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/status_lines.h"
#include "core/wait_limit.h"
#include "platform/console.h"

std::string render_frame(const StatusSnapshot& snapshot)
{
    std::string frame;
    for (const StatusLine& line : status_lines(snapshot))
        frame += line.text + "\n";
    return frame;
}

void run_status_screen(ConsoleOutput& console, const std::string& appID, const std::string& vitaIP, int port,
                       long pauseMs, const std::vector<std::string>& warnings, const GameSettingsMap& games)
{
    const bool terminal = stdout_is_terminal();
    unsigned lossesShown = 0;
    while (work.load()) {
        // Taken before the snapshot: a change made while this frame is
        // drawn ends the wait below at once.
        const std::uint64_t seen = change_count();
        StatusSnapshot snapshot = take_status_snapshot(appID, vitaIP, port, games);
        // Off a terminal each warning was a line of its own, once.
        if (terminal)
            snapshot.warnings.insert(snapshot.warnings.begin(), warnings.begin(), warnings.end());
        else
            snapshot.warnings.clear();
        console.show_frame(render_frame(snapshot));
        // However many connections were lost since the last pass: one line.
        if (snapshot.linkLosses != lossesShown) {
            console.output_line("Client disconnected");
            lossesShown = snapshot.linkLosses;
        }
        // A terminal redraws every pass; anywhere else nothing is due before
        // a change or a stop.
        wait_for_change(seen, terminal ? pauseMs : kLongestWaitMs);
    }
}
