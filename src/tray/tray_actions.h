#pragma once

// The commands of both background programs' menus, below the greyed status
// lines, in the order both show them: the setup check and the log first,
// Quit apart at the end. Each platform draws them with its own ids.

#include <string>
#include <vector>

enum class TrayAction { kCheckSetup, kOpenLog, kStartAtLogin, kPauseSharing, kPlayHistory, kQuit };

struct TrayActionItem {
    TrayAction action;
    std::string label;          // with the platform's mark before the key character
    bool checkable = false;     // drawn with a tick
    bool checked = false;
    bool separatorBefore = false;
};

// `mark`: the character that marks the next one as the item's key
// (Windows' '&', dbusmenu's '_'). `startLabel`: the platform's words for
// starting with the desktop session ("Start with Windows", "Start at
// login"), whose first character is the key. "Start …" and "Pause sharing"
// are ticked as `startsAtLogin` and `paused` say.
std::vector<TrayActionItem> tray_actions(char mark, const std::string& startLabel, bool startsAtLogin, bool paused);
