// The notification-area icon's menu as Windows holds it, read back item by
// item under wine.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

#include "base/wide_text.h"
#include "tray/tray_menu.h"
#include "tray/window_commands.h"

namespace {

struct Item {
    std::string text; // "-" for a separator
    bool greyed;
    bool checked;
    UINT id;

    bool operator==(const Item& other) const
    {
        return text == other.text && greyed == other.greyed && checked == other.checked && id == other.id;
    }
};

void PrintTo(const Item& item, std::ostream* os)
{
    *os << '"' << item.text << '"' << (item.greyed ? " greyed" : "") << (item.checked ? " checked" : "") << " id "
        << item.id;
}

std::vector<Item> items_of(HMENU menu)
{
    std::vector<Item> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
        wchar_t text[512] = L"";
        GetMenuStringW(menu, static_cast<UINT>(i), text, 512, MF_BYPOSITION);
        // Windows reports a separator as greyed too.
        const bool separator = (state & MF_SEPARATOR) != 0;
        items.push_back(Item{separator ? "-" : utf8_from_wide(text), !separator && (state & MF_GRAYED) != 0,
                             (state & MF_CHECKED) != 0, GetMenuItemID(menu, i)});
    }
    return items;
}

const Item kSeparator{"-", false, false, 0};

std::vector<Item> commands(bool startsWithWindows, bool paused)
{
    return {kSeparator,
            {"&Check setup", false, false, kCommandCheckSetup},
            {"&Open log", false, false, kCommandOpenLog},
            {"&Start with Windows", false, startsWithWindows, kCommandStartWithWindows},
            {"&Pause sharing", false, paused, kCommandPauseSharing},
            {"Play &history", false, false, kCommandPlayHistory},
            kSeparator,
            {"&Quit", false, false, kCommandQuit}};
}

TEST(TrayMenu, ShowsTheStatusAndTheWarningsGreyedAboveTheCommands)
{
    struct Case {
        const char* name;
        std::vector<std::string> warnings;
        bool startsWithWindows;
        bool paused;
        std::vector<Item> above; // what comes before the commands
    };
    const std::vector<std::string> status = {"Discord ID: 1", "Playing: Tom & Jerry (PCSE00001)"};
    const std::vector<Item> statusItems = {{"Discord ID: 1", true, false, 0},
                                           {"Playing: Tom && Jerry (PCSE00001)", true, false, 0}};
    const Case cases[] = {
        {"no warnings", {}, false, false, statusItems},
        {"paused", {}, false, true, statusItems},
        {"warnings below a separator",
         {"Warning: appID in orvantel.ini is missing", "Warning: \x1b[2J\xC3 & more"},
         true,
         false,
         {statusItems[0], statusItems[1], kSeparator, {"Warning: appID in orvantel.ini is missing", true, false, 0},
          {"Warning: ?[2J? && more", true, false, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HMENU menu = make_tray_menu(status, c.warnings, c.startsWithWindows, c.paused);
        ASSERT_NE(menu, nullptr);
        std::vector<Item> expected = c.above;
        for (const Item& item : commands(c.startsWithWindows, c.paused))
            expected.push_back(item);
        EXPECT_EQ(items_of(menu), expected);
        DestroyMenu(menu);
    }
}

} // namespace
