#include "tray/status_text.h"

#include "base/utf16.h"
#include "core/status_lines.h"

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

std::string tooltip_line(const StatusSnapshot& snapshot, const std::vector<StatusLine>& lines)
{
    const bool noDiscord = snapshot.notice == kNoDiscordClientNotice
        || (snapshot.notice.empty() && snapshot.user.username.empty());
    if (!snapshot.notice.empty() && !noDiscord)
        return status_line_text(lines, StatusLineKind::Notice);
    // Paused, what Discord would have shown matters no more than the pause.
    if (snapshot.paused)
        return status_line_text(lines, snapshot.vitaOk ? StatusLineKind::Game : StatusLineKind::Vita);
    if (!snapshot.vitaOk)
        return status_line_text(lines, StatusLineKind::Vita);
    if (noDiscord)
        return kWaitingForDiscord;
    return status_line_text(lines, StatusLineKind::Game);
}

} // namespace

TrayText render_tray_text(const StatusSnapshot& snapshot)
{
    const std::vector<StatusLine> lines = status_lines(snapshot);
    TrayText text;
    for (const StatusLine& line : lines) {
        text.logLine += (text.lines.empty() ? "" : " | ") + line.text;
        text.lines.push_back(line.text);
    }
    text.tooltip = fit_tooltip(utf16_from_utf8(tooltip_line(snapshot, lines)));
    return text;
}

std::string menu_label(const std::string& text)
{
    std::string label;
    for (char c : text) {
        if (c == '&')
            label += '&';
        label += c;
    }
    return label;
}
