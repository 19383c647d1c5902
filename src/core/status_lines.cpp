#include "core/status_lines.h"

#include "core/sharing_pause.h"
#include "core/terminal_text.h"

namespace {

// Discovery's addresses and networks, as "a, b, c".
std::string joined(const std::vector<std::string>& items)
{
    std::string text;
    for (const std::string& item : items)
        text += (text.empty() ? "" : ", ") + terminal_safe(item);
    return text;
}

std::string user_line(const UserData& user)
{
    if (user.username.empty())
        return "Discord user: not connected";
    return "Discord user: " + terminal_safe(user.username) + "(#" + terminal_safe(user.discriminator) + ") "
        + terminal_safe(user.userId);
}

std::string vita_line(const StatusSnapshot& snapshot)
{
    if (snapshot.discovery.on && snapshot.discovery.host.empty()) {
        return "PS Vita: searching " + (snapshot.discovery.searching.empty()
            ? std::string("(no network to search)") : joined(snapshot.discovery.searching));
    }
    // An IPv6 address in brackets, so its last colon is not taken for the port's.
    const bool ipv6 = snapshot.vitaIP.find(':') != std::string::npos;
    return std::string("PS Vita: ") + (snapshot.vitaOk ? "connected to " : "connecting to ") + (ipv6 ? "[" : "")
        + terminal_safe(snapshot.vitaIP) + (ipv6 ? "]" : "") + ":" + std::to_string(snapshot.port);
}

// A game renamed in its section shows its new title with the handheld's
// in parentheses; a hidden one says so.
std::string game_line(const GameText& game, const GameSettings& settings)
{
    if (game.title.empty())
        return "At LiveArea";
    const bool renamed = !settings.title.empty() && settings.title != game.title;
    return "Playing: " + terminal_safe(renamed ? settings.title : game.title) + " ("
        + (renamed ? "renamed from " + terminal_safe(game.title) + ", " : "") + terminal_safe(game.titleId) + ")"
        + (settings.hide ? " (hidden)" : "");
}

} // namespace

std::vector<StatusLine> status_lines(const StatusSnapshot& snapshot)
{
    std::vector<StatusLine> lines{
        {StatusLineKind::DiscordId, "Discord ID: " + terminal_safe(snapshot.appID)},
        {StatusLineKind::DiscordUser, user_line(snapshot.user)},
        {StatusLineKind::Vita, vita_line(snapshot)},
    };
    if (snapshot.vitaOk)
        lines.push_back({StatusLineKind::Game, game_line(snapshot.game, snapshot.gameSettings)});
    // The pause is told on the game's line, or on the handheld's while there is none.
    if (snapshot.paused)
        lines.back().text += std::string(" ") + kPausedMark;
    if (snapshot.discovery.handhelds.size() > 1) {
        lines.push_back({StatusLineKind::Handhelds, "Several PS Vitas answered: " + joined(snapshot.discovery.handhelds)
                                                        + "; to pick one, set vitaIP=<address> in orvantel.ini"});
    }
    for (const std::string& note : snapshot.discovery.notes)
        lines.push_back({StatusLineKind::DiscoveryNote, terminal_safe(note)});
    if (!snapshot.notice.empty())
        lines.push_back({StatusLineKind::Notice, terminal_safe(snapshot.notice)});
    for (const std::string& warning : snapshot.warnings)
        lines.push_back({StatusLineKind::Warning, terminal_safe(warning)});
    return lines;
}

std::string status_line_text(const std::vector<StatusLine>& lines, StatusLineKind kind)
{
    for (const StatusLine& line : lines)
        if (line.kind == kind)
            return line.text;
    return {};
}
