#include "tray/tray_commands.h"

std::vector<TrayCommandItem> tray_commands(char mark, const std::string& startLabel, bool startsAtLogin, bool paused)
{
    const std::string key(1, mark);
    return {
        {TrayCommand::kCheckSetup, key + "Check setup"},
        {TrayCommand::kOpenLog, key + "Open log"},
        {TrayCommand::kStartAtLogin, key + startLabel, true, startsAtLogin},
        {TrayCommand::kPauseSharing, key + "Pause sharing", true, paused},
        {TrayCommand::kPlayHistory, "Play " + key + "history"},
        {TrayCommand::kQuit, key + "Quit", false, false, true},
    };
}
