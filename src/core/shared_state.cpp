#include "core/shared_state.h"

#include "core/change_signal.h"

std::atomic<bool> work{true};

std::mutex linkLock;
LinkState vitaLink;

std::mutex userLock;
UserData user;

std::mutex discoveryLock;
DiscoveryStatus discovery;

std::mutex noticeLock;
std::string discordNotice;

LinkState copy_link()
{
    std::lock_guard<std::mutex> lock(linkLock);
    return vitaLink;
}

GameText game_text(const LinkState& link)
{
    return GameText{game_title(link.game), game_title_id(link.game), link.homeScreen, link.startTime};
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
    note_change(Change::discord);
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
