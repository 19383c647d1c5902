#pragma once

// Whether the console window belongs to this program alone
// (console_window_posix.cpp, console_window_win.cpp).

// True when this process is the only one attached to its console: Windows
// opened the window for it (a double-click in Explorer, say) and closes it
// the moment the program ends. Started from a command prompt, the prompt
// shares the console. Always false on POSIX, where a terminal outlives the
// programs it runs.
bool console_window_is_own();
