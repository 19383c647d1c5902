#pragma once

#include <string>
#include <vector>

#include "console/console_output.h"
#include "core/status_snapshot.h"

// The frame's text: the status lines (status_lines.h), each ending in a
// newline.
std::string render_frame(const StatusSnapshot& snapshot);

// Hands `console` the status frame while `work` is true: at once, then as
// soon as a shared record changes (change_signal.h). On a terminal every
// frame starts on a cleared screen, and one is drawn after `pauseMs`
// without a change too; elsewhere (pipe, file, journal) no clear sequence is
// written, a frame only when it differs from the last one (console_writer.h),
// and without a change the loop sleeps until a change or a stop. On a terminal each frame ends with `warnings`, which a clear would
// otherwise wipe as soon as they were printed; elsewhere they were printed
// once before and frames leave them out. After a frame, "Client
// disconnected" when a handheld connection was lost since the last pass.
// Never waits for the console.
void run_status_screen(ConsoleOutput& console, const std::string& appID, const std::string& vitaIP, int port,
                       long pauseMs, const std::vector<std::string>& warnings, const GameSettingsMap& games);
