#include "tray_linux/menu_layout.h"

#include "tray/status_text.h"

namespace {

MenuItem action(int id, const std::string& label)
{
    MenuItem item;
    item.id = id;
    item.label = label;
    return item;
}

MenuItem separator(int id)
{
    MenuItem item;
    item.id = id;
    item.separator = true;
    return item;
}

} // namespace

std::vector<MenuItem> menu_items(const std::vector<std::string>& statusLines, bool startsAtLogin, bool paused)
{
    std::vector<MenuItem> items;
    int id = kMenuFirstStatus;
    for (const std::string& line : statusLines) {
        MenuItem status;
        status.id = id++;
        status.label = mnemonic_safe(line, '_');
        status.enabled = false;
        items.push_back(status);
    }
    items.push_back(separator(kMenuFirstSeparator));
    for (const TrayActionItem& command : tray_actions('_', "Start at login", startsAtLogin, paused)) {
        if (command.separatorBefore)
            items.push_back(separator(kMenuSecondSeparator));
        MenuItem item = action(menu_id_of(command.action), command.label);
        item.checkmark = command.checkable;
        item.checked = command.checked;
        items.push_back(item);
    }
    return items;
}

std::vector<MenuProperty> menu_properties(const MenuItem& item)
{
    if (item.id == kMenuRoot)
        return {{"children-display", 's', "submenu"}};
    if (item.separator)
        return {{"type", 's', "separator"}};
    std::vector<MenuProperty> properties = {{"label", 's', item.label}, {"enabled", 'b', "", item.enabled}};
    if (item.checkmark) {
        properties.push_back({"toggle-type", 's', "checkmark"});
        properties.push_back({"toggle-state", 'i', "", item.checked ? 1 : 0});
    }
    return properties;
}
