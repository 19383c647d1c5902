#include "tray/status_text.h"

#include "console/status_screen.h"
#include "base/utf16.h"

namespace {

// The order in which render_frame writes its lines.
constexpr std::size_t kVitaLine = 2;
constexpr std::size_t kGameLine = 3;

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

std::string tooltip_line(const StatusSnapshot& snapshot, const std::vector<std::string>& lines)
{
    const bool noDiscord = snapshot.notice == kNoDiscordClientNotice
        || (snapshot.notice.empty() && snapshot.user.username.empty());
    if (!snapshot.notice.empty() && !noDiscord)
        return lines.back();
    if (!snapshot.vitaOk)
        return lines[kVitaLine];
    if (noDiscord)
        return kWaitingForDiscord;
    return lines[kGameLine];
}

} // namespace

std::vector<std::string> status_lines(const StatusSnapshot& snapshot)
{
    std::vector<std::string> lines;
    const std::string frame = render_frame(snapshot);
    for (std::size_t at = 0; at < frame.size();) {
        const std::size_t end = frame.find('\n', at);
        lines.push_back(frame.substr(at, end - at));
        at = end == std::string::npos ? frame.size() : end + 1;
    }
    return lines;
}

std::u16string render_tooltip(const StatusSnapshot& snapshot)
{
    return fit_tooltip(utf16_from_utf8(tooltip_line(snapshot, status_lines(snapshot))));
}

std::string status_log_line(const StatusSnapshot& snapshot)
{
    std::string joined;
    for (const std::string& line : status_lines(snapshot))
        joined += (joined.empty() ? "" : " | ") + line;
    return joined;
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
