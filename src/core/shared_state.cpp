#include "core/shared_state.h"

#include <algorithm>

#include "core/change_signal.h"

std::atomic<bool> work{true};
std::atomic<bool> sharingPaused{false};

std::mutex linkLock;
LinkState vitaLink;

std::mutex userLock;
UserData user;

std::mutex discoveryLock;
DiscoveryStatus discovery;

std::mutex noticeLock;
std::string discordNotice;
std::mutex lateWarningsLock;
std::vector<std::string> lateWarnings;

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

void add_late_warning(const std::string& text)
{
    {
        std::lock_guard<std::mutex> lock(lateWarningsLock);
        if (std::find(lateWarnings.begin(), lateWarnings.end(), text) != lateWarnings.end())
            return;
        lateWarnings.push_back(text);
    }
    note_change(Change::settings);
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
