#include "tray/tray_menu.h"

#include "base/wide_text.h"
#include "core/terminal_text.h"
#include "tray/status_text.h"
#include "tray/tray_actions.h"
#include "tray/window_commands.h"

namespace {

void append_greyed(HMENU menu, const std::string& line)
{
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 0, wide_from_utf8(mnemonic_safe(terminal_safe(line), '&')).c_str());
}

} // namespace

HMENU make_tray_menu(const std::vector<std::string>& statusLines, const std::vector<std::string>& warnings,
                     bool startsWithWindows, bool paused)
{
    const HMENU menu = CreatePopupMenu();
    if (!menu)
        return nullptr;
    for (const std::string& line : statusLines)
        append_greyed(menu, line);
    if (!warnings.empty()) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        for (const std::string& warning : warnings)
            append_greyed(menu, warning);
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    for (const TrayActionItem& item : tray_actions('&', "Start with Windows", startsWithWindows, paused)) {
        if (item.separatorBefore)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        const UINT tick = item.checkable ? (item.checked ? MF_CHECKED : MF_UNCHECKED) : 0;
        AppendMenuW(menu, MF_STRING | tick, command_of(item.action), wide_from_utf8(item.label).c_str());
    }
    return menu;
}
