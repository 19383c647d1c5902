#pragma once

// The tray icon on the session bus: a StatusNotifierItem
// (org.kde.StatusNotifierItem at /StatusNotifierItem, under the name
// org.kde.StatusNotifierItem-<pid>-1) with its menu (menu_object.h),
// registered with the tray host's org.kde.StatusNotifierWatcher.
//
// The watcher is followed through NameOwnerChanged: when it is missing at
// the start, that is said once and the item waits; whenever a watcher
// (again) takes the name, the item registers with it.
//
// Lives on the thread that runs the bus's event loop: every call, and every
// callback it makes, is on that thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "tray/icon_pixels.h"
#include "tray_linux/menu_object.h"

// What the icon shows: its drawing, and its tooltip's title and the text
// below it.
struct ItemLook {
    IconState icon = IconState::kNotShown;
    std::string title;
    std::string description;
};

class StatusItem {
public:
    // `bus` is connected and outlives the item.
    StatusItem(sd_bus* bus, MenuActions actions);
    ~StatusItem();
    StatusItem(const StatusItem&) = delete;
    StatusItem& operator=(const StatusItem&) = delete;

    // Puts the objects and the name on the bus and registers with the
    // watcher when there is one. False, with sd-bus's error, when the
    // objects or the name cannot be had.
    bool start(int& error);

    // What the icon shows: `look`, and `statusLines` as the menu's greyed
    // lines. A change is announced (NewIcon, NewToolTip, LayoutUpdated); the
    // same again announces nothing.
    void show(const ItemLook& look, const std::vector<std::string>& statusLines);

    // The menu may have changed outside show() (the check mark).
    void menu_changed();

    // Takes the item off the bus: the name is released, so the tray host
    // drops the icon. The caller flushes the bus afterwards.
    void remove();

    // Bus callbacks; public for the vtables' static functions.
    int get_item_property(const char* property, sd_bus_message* reply);
    int watcher_owner_changed(sd_bus_message* signal);
    int registered(sd_bus_message* reply);

private:
    void register_with_watcher();

    sd_bus* const bus_;
    MenuObject menu_;
    const std::string serviceName_;

    sd_bus_slot* itemSlot_ = nullptr;
    sd_bus_slot* watcherMatch_ = nullptr;
    sd_bus_slot* registerCall_ = nullptr;
    bool named_ = false;
    ItemLook look_;
};
