#pragma once

#include <string>

#include "core/status_snapshot.h"

// The frame's text: three lines, a fourth while the handheld link is up,
// discovery's lines (several handhelds, notes) and a last one while there is
// a notice from Discord, each ending in a newline. While discovery knows no
// handheld, the third line names the networks it searches.
// Text from outside passes through terminal_safe.
std::string render_frame(const StatusSnapshot& snapshot);

// Redraws the status frame, then pauses `pauseMs`, while `work` is true; the
// first frame is drawn at once. On a terminal every frame starts on a cleared
// screen; elsewhere (pipe, file, journal) no clear sequence is written and a
// frame is written only when it differs from the last one. When standard
// output's reader has gone, asks every loop to stop and returns.
void run_status_screen(const std::string& appID, const std::string& vitaIP, int port, long pauseMs);
