#include "core/status_snapshot.h"

StatusSnapshot take_status_snapshot(const std::string& appID, const std::string& vitaIP, int port,
                                    const GameSettingsMap& games)
{
    // The stored record may be the previous link's, which the presence no
    // longer shows, and the snapshot shows it no more than the presence does.
    const LinkState link = copy_link();
    StatusSnapshot snapshot{appID, vitaIP, port, copy_user(), link.vitaOk, link.hasRecord ? game_text(link) : GameText{},
                            copy_discord_notice(), {}, copy_discovery()};
    if (snapshot.discovery.on && !snapshot.discovery.host.empty())
        snapshot.vitaIP = snapshot.discovery.host;
    snapshot.gameSettings = game_settings_for(games, snapshot.game.titleId);
    snapshot.paused = sharingPaused.load();
    snapshot.linkLosses = link.linkLosses;
    {
        std::lock_guard<std::mutex> lock(lateWarningsLock);
        snapshot.warnings = lateWarnings;
    }
    return snapshot;
}
