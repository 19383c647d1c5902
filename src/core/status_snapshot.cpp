#include "core/status_snapshot.h"

StatusSnapshot take_status_snapshot(const std::string& appID, const std::string& vitaIP, int port)
{
    return StatusSnapshot{appID, vitaIP, port, copy_user(), vitaOk.load(), copy_game_text(), copy_discord_notice(), {}};
}
