#pragma once

// When the console window would close with the program (console_window_is_own:
// Windows opened it for this program alone), writes "Press Enter to close"
// to standard error and waits for a line or the end of standard input, so
// that what the program wrote can be read. Does nothing otherwise.
void pause_in_own_window();
