#include "core/status_snapshot.h"

StatusSnapshot take_status_snapshot(const std::string& appID, const std::string& vitaIP, int port,
                                    const GameSettingsMap& games)
{
    // The link first, then whether it has brought a record: the stored
    // record may be the previous link's, which the presence no longer
    // shows, and the snapshot shows it no more than the presence does.
    const bool linkUp = vitaOk.load();
    const bool recordArrived = vitaRecord.load();
    StatusSnapshot snapshot{appID, vitaIP, port, copy_user(), linkUp, recordArrived ? copy_game_text() : GameText{},
                            copy_discord_notice(), {}, copy_discovery()};
    if (snapshot.discovery.on && !snapshot.discovery.host.empty())
        snapshot.vitaIP = snapshot.discovery.host;
    snapshot.gameSettings = game_settings_for(games, snapshot.game.titleId);
    snapshot.paused = sharingPaused.load();
    {
        std::lock_guard<std::mutex> lock(lateWarningsLock);
        snapshot.warnings = lateWarnings;
    }
    return snapshot;
}
