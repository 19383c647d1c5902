#pragma once

// The tray menu as the com.canonical.dbusmenu protocol describes it: a flat
// list of items under the root (id 0), each with the properties a host
// draws. Pure, so the menu is tested without a bus.

#include <string>
#include <vector>

#include "tray/tray_actions.h"

// The commands (tray_actions.h) count on from kMenuFirstCommand.
constexpr int kMenuFirstCommand = 101;
constexpr int menu_id_of(TrayAction action)
{
    return kMenuFirstCommand + static_cast<int>(action);
}

// The ids of the items.
enum MenuId : int {
    kMenuRoot = 0,
    kMenuFirstStatus = 1000, // the status lines: 1000, 1001, ...
    kMenuCheckSetup = menu_id_of(TrayAction::kCheckSetup),
    kMenuOpenLog = menu_id_of(TrayAction::kOpenLog),
    kMenuStartAtLogin = menu_id_of(TrayAction::kStartAtLogin),
    kMenuPauseSharing = menu_id_of(TrayAction::kPauseSharing),
    kMenuPlayHistory = menu_id_of(TrayAction::kPlayHistory),
    kMenuQuit = menu_id_of(TrayAction::kQuit),
    kMenuFirstSeparator = 201,
    kMenuSecondSeparator = 202,
};

struct MenuItem {
    int id = 0;
    bool separator = false;
    std::string label; // with dbusmenu's mnemonic marks
    bool enabled = true;
    bool checkmark = false; // drawn with a check box
    bool checked = false;
};

// One of an item's dbusmenu properties: a string ('s'), a boolean ('b',
// number 0 or 1) or an int32 ('i').
struct MenuProperty {
    std::string name;
    char type = 's';
    std::string text;
    int number = 0;
};

// The properties a host reads of `item`; the root (id kMenuRoot) has its
// children shown as a menu.
std::vector<MenuProperty> menu_properties(const MenuItem& item);

// The status lines (greyed, "_" shown as itself), a separator, "Check
// setup", "Open log", "Start at login" (checked as `startsAtLogin` says),
// "Pause sharing" (checked as `paused` says), "Play history", a separator
// and "Quit": the Windows tray's order.
std::vector<MenuItem> menu_items(const std::vector<std::string>& statusLines, bool startsAtLogin, bool paused);
