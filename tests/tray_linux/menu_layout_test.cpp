#include <gtest/gtest.h>

#include <set>

#include "tray_linux/menu_layout.h"

namespace {

std::vector<std::string> names(const std::vector<MenuProperty>& properties)
{
    std::vector<std::string> result;
    for (const MenuProperty& property : properties)
        result.push_back(property.name);
    return result;
}

TEST(MenuLayout, StatusLinesGreyedThenTheActionsWithTheCheckMark)
{
    const auto items = menu_items({"Discord ID: 1", "Playing: A_B"}, true, false);
    ASSERT_EQ(items.size(), 10u);
    EXPECT_EQ(items[0].label, "Discord ID: 1");
    EXPECT_EQ(items[1].label, "Playing: A__B");
    EXPECT_FALSE(items[0].enabled);
    EXPECT_FALSE(items[1].enabled);
    EXPECT_TRUE(items[2].separator);
    EXPECT_EQ(items[3].id, kMenuCheckSetup);
    EXPECT_EQ(items[4].id, kMenuOpenLog);
    EXPECT_EQ(items[5].id, kMenuStartAtLogin);
    EXPECT_TRUE(items[5].checked);
    EXPECT_EQ(items[6].id, kMenuPauseSharing);
    EXPECT_EQ(items[6].label, "_Pause sharing");
    EXPECT_TRUE(items[6].checkmark);
    EXPECT_FALSE(items[6].checked);
    EXPECT_EQ(items[7].id, kMenuPlayHistory);
    EXPECT_EQ(items[7].label, "Play _history");
    EXPECT_TRUE(items[8].separator);
    EXPECT_EQ(items[9].id, kMenuQuit);
    // Every id once, none the root's.
    std::set<int> ids;
    for (const MenuItem& item : items)
        ids.insert(item.id);
    EXPECT_EQ(ids.size(), items.size());
    EXPECT_FALSE(ids.count(kMenuRoot));
    EXPECT_FALSE(menu_items({}, false, false)[3].checked);
    EXPECT_TRUE(menu_items({}, false, true)[4].checked);
}

TEST(MenuLayout, PropertiesAsHostsReadThem)
{
    MenuItem root;
    EXPECT_EQ(names(menu_properties(root)), (std::vector<std::string>{"children-display"}));
    const auto items = menu_items({"line"}, true, false);
    EXPECT_EQ(names(menu_properties(items[1])), (std::vector<std::string>{"type"}));
    EXPECT_EQ(menu_properties(items[1])[0].text, "separator");
    const auto status = menu_properties(items[0]);
    EXPECT_EQ(names(status), (std::vector<std::string>{"label", "enabled"}));
    EXPECT_EQ(status[1].type, 'b');
    EXPECT_EQ(status[1].number, 0);
    const auto login = menu_properties(items[4]);
    EXPECT_EQ(names(login), (std::vector<std::string>{"label", "enabled", "toggle-type", "toggle-state"}));
    EXPECT_EQ(login[3].type, 'i');
    EXPECT_EQ(login[3].number, 1);
}

} // namespace
