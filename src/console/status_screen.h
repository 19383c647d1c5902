#pragma once

#include <string>
#include <vector>

#include "console/console_output.h"
#include "core/status_snapshot.h"

// The frame's text: three lines, a fourth while the handheld link is up,
// discovery's lines (several handhelds, notes), one while there is a notice
// from Discord, and then the snapshot's warnings, each ending in a newline.
// While discovery knows no handheld, the third line names the networks it
// searches; an IPv6 address is shown in brackets before the port. A game
// renamed in its section is shown by its new title with the handheld's in
// parentheses, a hidden one with "(hidden)". Text from outside passes
// through terminal_safe.
std::string render_frame(const StatusSnapshot& snapshot);

// Hands `console` the status frame, then pauses `pauseMs`, while `work` is
// true; the first frame is shown at once. On a terminal every frame starts
// on a cleared screen; elsewhere (pipe, file, journal) no clear sequence is
// written and a frame only when it differs from the last one. On a terminal
// each frame ends with `warnings`, which a clear would otherwise wipe as soon
// as they were printed; elsewhere they were printed once before and frames
// leave them out. After a frame, "Client disconnected" when a handheld
// connection was lost since the last pass. Never waits for the console. When
// standard output's reader has gone, posts a notice, asks every loop to stop
// and returns.
void run_status_screen(ConsoleOutput& console, const std::string& appID, const std::string& vitaIP, int port,
                       long pauseMs, const std::vector<std::string>& warnings, const GameSettingsMap& games);
