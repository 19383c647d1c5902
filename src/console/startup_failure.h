#pragma once

#include <string>
#include <vector>

// Ends a start that failed: writes `lines` to standard error, each with a
// line end, and returns the exit status 1. When the console window would
// close with the program (console_window_is_own), it first writes "Press
// Enter to close" and waits for a line or the end of standard input, so the
// message can be read.
int fail_start(const std::vector<std::string>& lines);
