#include "core/status_snapshot.h"

StatusSnapshot take_status_snapshot(const std::string& appID, const std::string& vitaIP, int port,
                                    const GameSettingsMap& games)
{
    StatusSnapshot snapshot{appID, vitaIP, port, copy_user(), vitaOk.load(), copy_game_text(), copy_discord_notice(),
                            {}, copy_discovery()};
    if (snapshot.discovery.on && !snapshot.discovery.host.empty())
        snapshot.vitaIP = snapshot.discovery.host;
    snapshot.gameSettings = game_settings_for(games, snapshot.game.titleId);
    return snapshot;
}
