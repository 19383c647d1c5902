#include "tray/status_text.h"

#include <utility>

#include "base/utf16.h"
#include "core/status_lines.h"
#include "core/terminal_text.h"
#include "core/wire_format.h"

namespace {

constexpr char16_t kEllipsis = u'\u2026';

bool is_high_surrogate(char16_t unit)
{
    return unit >= 0xD800 && unit <= 0xDBFF;
}

std::u16string fit_tooltip(std::u16string text)
{
    if (text.size() <= kTooltipUnits)
        return text;
    std::size_t keep = kTooltipUnits - 1;
    if (is_high_surrogate(text[keep - 1]))
        --keep;
    text.resize(keep);
    return text + kEllipsis;
}

// Discord's answer to an application id it does not know.
constexpr const char* kUnknownAppID = "Discord says: Invalid Client ID";

struct Shown {
    IconState icon;
    std::string headline;
    std::string detail;
};

// The title as Discord shows it: a game's section may rename it.
std::string shown_title(const StatusSnapshot& snapshot)
{
    if (snapshot.game.title.empty())
        return "LiveArea (the home screen)";
    const std::string& renamed = snapshot.gameSettings.title;
    return terminal_safe(renamed.empty() ? snapshot.game.title : renamed);
}

Shown shown_state(const StatusSnapshot& snapshot, const std::vector<StatusLine>& lines)
{
    const std::string vita = status_line_text(lines, StatusLineKind::Vita);
    const std::string game = status_line_text(lines, StatusLineKind::Game);
    const bool noDiscord = snapshot.notice == kNoDiscordClientNotice
        || (snapshot.notice.empty() && snapshot.user.username.empty());
    if (snapshot.paused)
        return {IconState::kPaused, "Paused", snapshot.vitaOk ? game : vita};
    if (snapshot.notice.rfind(kUnknownAppID, 0) == 0)
        return {IconState::kNotShown, "Not shown: Discord refused appID " + terminal_safe(snapshot.appID),
                "Set appID to your app's Application ID (Discord Developer Portal)"};
    if (!snapshot.notice.empty() && !noDiscord)
        return {IconState::kNotShown, "Not shown: " + status_line_text(lines, StatusLineKind::Notice), ""};
    if (!snapshot.vitaOk)
        return {IconState::kNotShown, "Not shown: no PS Vita connected", vita};
    if (noDiscord)
        return {IconState::kNotShown, kWaitingForDiscord, "Start Discord's desktop app on this computer"};
    if (snapshot.gameSettings.hide)
        return {IconState::kNotShown, "Not shown: this game is hidden (hide=yes in its section)", game};
    if (snapshot.game.title.empty() && snapshot.homeScreenHidden)
        return {IconState::kNotShown, "Not shown: the home screen is hidden (homeScreen=hide)", game};
    return {IconState::kShown, "Shown in Discord: " + shown_title(snapshot), game};
}

} // namespace

TrayText render_tray_text(const StatusSnapshot& snapshot)
{
    const std::vector<StatusLine> lines = status_lines(snapshot);
    TrayText text;
    for (const StatusLine& line : lines) {
        if (line.kind == StatusLineKind::Warning) {
            text.warnings.push_back(line.text);
            continue;
        }
        text.logLine += (text.lines.empty() ? "" : " | ") + line.text;
        text.lines.push_back(line.text);
    }
    Shown shown = shown_state(snapshot, lines);
    text.icon = shown.icon;
    text.headline = std::move(shown.headline);
    text.detail = std::move(shown.detail);
    const bool twoLines = !text.detail.empty();
    text.tooltip = fit_tooltip(utf16_from_utf8(text.headline + (twoLines ? "\n" + text.detail : "")));
    text.tooltipLine = text.headline + (twoLines ? " | " + text.detail : "");
    return text;
}

std::string mnemonic_safe(const std::string& text, char mark)
{
    std::string label;
    for (char c : text) {
        if (c == mark)
            label += mark;
        label += c;
    }
    return label;
}

TrayStatusSource tray_status_source(const Config& config, std::vector<std::string> warnings, bool homeScreenHidden)
{
    return TrayStatusSource{config.appID, config.vitaIP, kVitaPort, std::move(warnings), config.games,
                            homeScreenHidden};
}

TrayText current_tray_text(const TrayStatusSource& source)
{
    StatusSnapshot snapshot = take_status_snapshot(source.appID, source.vitaIP, source.port, source.games);
    snapshot.homeScreenHidden = source.homeScreenHidden;
    snapshot.warnings.insert(snapshot.warnings.begin(), source.warnings.begin(), source.warnings.end());
    return render_tray_text(snapshot);
}
