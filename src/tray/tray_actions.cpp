#include "tray/tray_actions.h"

std::vector<TrayActionItem> tray_actions(char mark, const std::string& startLabel, bool startsAtLogin, bool paused)
{
    const std::string key(1, mark);
    return {
        {TrayAction::kCheckSetup, key + "Check setup"},
        {TrayAction::kOpenLog, key + "Open log"},
        {TrayAction::kStartAtLogin, key + startLabel, true, startsAtLogin},
        {TrayAction::kPauseSharing, key + "Pause sharing", true, paused},
        {TrayAction::kPlayHistory, "Play " + key + "history"},
        {TrayAction::kQuit, key + "Quit", false, false, true},
    };
}
