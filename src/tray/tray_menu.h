#pragma once

// The menu of the notification-area icon: what the program knows, greyed
// (the status lines, then the start-up warnings, which would otherwise be
// in the log alone), and below them the commands of window_commands.h.

#include <string>
#include <vector>

#include <windows.h>

// A new popup menu; nullptr when Windows cannot make one. The caller owns it
// (DestroyMenu). Lines are UTF-8; an "&" in them shows as itself. "Start
// with Windows" and "Pause sharing" are ticked as `startsWithWindows` and
// `paused` say.
HMENU make_tray_menu(const std::vector<std::string>& statusLines, const std::vector<std::string>& warnings,
                     bool startsWithWindows, bool paused);
