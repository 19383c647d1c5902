#pragma once

// The tray icon's menu on the session bus: com.canonical.dbusmenu at
// kMenuPath, the items of menu_layout.h under its root. Hosts read the
// layout when LayoutUpdated tells them its revision has moved on; a click
// comes back as an Event (or an EventGroup) naming the item.
//
// Lives on the thread that runs the bus's event loop, as its StatusItem.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <systemd/sd-bus.h>

#include "tray_linux/menu_layout.h"

constexpr const char* kMenuPath = "/MenuBar";

struct MenuActions {
    std::function<void(int id)> clicked;  // a menu item's id (menu_layout.h)
    std::function<bool()> startsAtLogin;  // the check mark of "Start at login"
    std::function<bool()> paused;         // the check mark of "Pause sharing"
};

class MenuObject {
public:
    // `bus` outlives the object.
    MenuObject(sd_bus* bus, MenuActions actions);
    ~MenuObject();
    MenuObject(const MenuObject&) = delete;
    MenuObject& operator=(const MenuObject&) = delete;

    // Puts the object on the bus; sd-bus's error (< 0) when it cannot.
    int start();
    // Takes it off again.
    void remove();

    // The greyed lines at the top; a change is announced.
    void set_status_lines(const std::vector<std::string>& statusLines);
    // The items may have changed otherwise (the check mark): announced when
    // they have.
    void changed();

    // Bus callbacks; public for the vtable's static functions.
    int get_layout(sd_bus_message* call);
    int get_group_properties(sd_bus_message* call);
    int get_property(sd_bus_message* call);
    int event(sd_bus_message* call);
    int event_group(sd_bus_message* call);
    int about_to_show(sd_bus_message* call);
    int about_to_show_group(sd_bus_message* call);

private:
    // The current items, rebuilt; the revision moves on when they differ.
    const std::vector<MenuItem>& current_items();
    const MenuItem* find_item(int id);
    void emit_layout_updated();

    sd_bus* const bus_;
    const MenuActions actions_;
    sd_bus_slot* slot_ = nullptr;
    std::vector<std::string> statusLines_;
    std::vector<MenuItem> items_;
    std::uint32_t revision_ = 1;
};
