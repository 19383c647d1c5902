#include "tray/tray_menu.h"

#include "base/wide_text.h"
#include "core/terminal_text.h"
#include "tray/status_text.h"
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
    AppendMenuW(menu, MF_STRING, kCommandCheckSetup, L"&Check setup");
    AppendMenuW(menu, MF_STRING, kCommandOpenLog, L"&Open log");
    AppendMenuW(menu, MF_STRING | (startsWithWindows ? MF_CHECKED : MF_UNCHECKED), kCommandStartWithWindows,
                L"&Start with Windows");
    AppendMenuW(menu, MF_STRING | (paused ? MF_CHECKED : MF_UNCHECKED), kCommandPauseSharing, L"&Pause sharing");
    AppendMenuW(menu, MF_STRING, kCommandPlayHistory, L"Play &history");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kCommandQuit, L"&Quit");
    return menu;
}
