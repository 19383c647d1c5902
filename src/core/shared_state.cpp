#include "core/shared_state.h"

#include <algorithm>

#include "core/change_signal.h"

std::atomic<bool> work{true};
std::atomic<bool> vitaOk{false};
std::atomic<bool> vitaRecord{false};
std::atomic<unsigned> vitaLinkLosses{0};
std::atomic<bool> sharingPaused{false};

std::mutex gameLock;
GameData game{};
std::int64_t gameStartTime = 0;
bool gameHomeScreen = false;

std::mutex userLock;
UserData user;

std::atomic<unsigned> vitaMisses{0};

std::mutex discoveryLock;
DiscoveryStatus discovery;

std::mutex noticeLock;
std::string discordNotice;
std::mutex lateWarningsLock;
std::vector<std::string> lateWarnings;

GameText copy_game_text()
{
    std::lock_guard<std::mutex> lock(gameLock);
    return GameText{game_title(game), game_title_id(game), gameHomeScreen, gameStartTime};
}

UserData copy_user()
{
    std::lock_guard<std::mutex> lock(userLock);
    return user;
}

void set_discord_notice(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(noticeLock);
        if (discordNotice == text)
            return;
        discordNotice = text;
    }
    note_change();
}

void add_late_warning(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(lateWarningsLock);
        if (std::find(lateWarnings.begin(), lateWarnings.end(), text) != lateWarnings.end())
            return;
        lateWarnings.push_back(text);
    }
    note_change();
}

std::string copy_discord_notice()
{
    std::lock_guard<std::mutex> lock(noticeLock);
    return discordNotice;
}

DiscoveryStatus copy_discovery()
{
    std::lock_guard<std::mutex> lock(discoveryLock);
    return discovery;
}
