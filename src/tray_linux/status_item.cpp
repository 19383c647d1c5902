#include "tray_linux/status_item.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "core/output_sink.h"
#include "tray/icon_pixels.h"
#include "tray_linux/bus_callback.h"

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";

// Hosts pick the size closest to what they draw.
constexpr int kIconSizes[] = {16, 22, 24, 32, 48, 64};

StatusItem* self(void* userdata)
{
    return static_cast<StatusItem*>(userdata);
}

// One icon size as IconPixmap carries it: ARGB32 in network byte order,
// not premultiplied.
std::vector<std::uint8_t> argb_bytes(int size, IconState state)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t pixel : draw_icon_pixels(size, state)) {
        const unsigned alpha = pixel >> 24;
        bytes.push_back(static_cast<std::uint8_t>(alpha));
        for (int shift : {16, 8, 0}) {
            const unsigned premultiplied = pixel >> shift & 0xFF;
            bytes.push_back(static_cast<std::uint8_t>(alpha ? std::min(255u, premultiplied * 255 / alpha) : 0));
        }
    }
    return bytes;
}

using IconSizes = std::vector<std::vector<std::uint8_t>>;

// Every size of `state`'s drawing, drawn once.
const IconSizes& icon_sizes(IconState state)
{
    static const std::array<IconSizes, 3> drawn = [] {
        std::array<IconSizes, 3> all;
        for (IconState each : {IconState::kShown, IconState::kNotShown, IconState::kPaused})
            for (int size : kIconSizes)
                all[static_cast<std::size_t>(each)].push_back(argb_bytes(size, each));
        return all;
    }();
    return drawn[static_cast<std::size_t>(state)];
}

int append_icon_pixmaps(sd_bus_message* reply, IconState state)
{
    const IconSizes& icons = icon_sizes(state);
    int r = sd_bus_message_open_container(reply, 'a', "(iiay)");
    for (std::size_t i = 0; r >= 0 && i < icons.size(); ++i) {
        const int size = kIconSizes[i];
        if ((r = sd_bus_message_open_container(reply, 'r', "iiay")) < 0
            || (r = sd_bus_message_append(reply, "ii", size, size)) < 0
            || (r = sd_bus_message_append_array(reply, 'y', icons[i].data(), icons[i].size())) < 0)
            return r;
        r = sd_bus_message_close_container(reply);
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

int item_property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                  sd_bus_error*)
{
    return guarded([&] { return self(userdata)->get_item_property(property, reply); });
}


// Activate, SecondaryActivate, ContextMenu, Scroll: the item has no window;
// hosts show the menu themselves, as ItemIsMenu asks.
int ignore_call(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "");
}

const sd_bus_vtable kItemVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Category", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("Id", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("Title", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("Status", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("WindowId", "i", item_property, 0, 0),
    SD_BUS_PROPERTY("IconName", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("IconThemePath", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("IconPixmap", "a(iiay)", item_property, 0, 0),
    SD_BUS_PROPERTY("OverlayIconName", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("OverlayIconPixmap", "a(iiay)", item_property, 0, 0),
    SD_BUS_PROPERTY("AttentionIconName", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("AttentionIconPixmap", "a(iiay)", item_property, 0, 0),
    SD_BUS_PROPERTY("AttentionMovieName", "s", item_property, 0, 0),
    SD_BUS_PROPERTY("ToolTip", "(sa(iiay)ss)", item_property, 0, 0),
    SD_BUS_PROPERTY("ItemIsMenu", "b", item_property, 0, 0),
    SD_BUS_PROPERTY("Menu", "o", item_property, 0, 0),
    SD_BUS_METHOD("ContextMenu", "ii", "", ignore_call, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Activate", "ii", "", ignore_call, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SecondaryActivate", "ii", "", ignore_call, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Scroll", "is", "", ignore_call, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("NewTitle", "", 0),
    SD_BUS_SIGNAL("NewIcon", "", 0),
    SD_BUS_SIGNAL("NewAttentionIcon", "", 0),
    SD_BUS_SIGNAL("NewOverlayIcon", "", 0),
    SD_BUS_SIGNAL("NewToolTip", "", 0),
    SD_BUS_SIGNAL("NewStatus", "s", 0),
    SD_BUS_VTABLE_END,
};

} // namespace

StatusItem::StatusItem(sd_bus* bus, MenuActions actions)
    : bus_(bus)
    , menu_(bus, std::move(actions))
    , serviceName_("org.kde.StatusNotifierItem-" + std::to_string(getpid()) + "-1")
{
}

StatusItem::~StatusItem()
{
    remove();
}

bool StatusItem::start(int& error)
{
    int r = 0;
    if ((r = sd_bus_add_object_vtable(bus_, &itemSlot_, kItemPath, kItemInterface, kItemVtable, this)) < 0
        || (r = menu_.start()) < 0) {
        error = r;
        return false;
    }
    // Subscribed before the watcher is looked for, so that a watcher that
    // comes in between is not missed.
    const std::string rule = std::string("type='signal',sender='org.freedesktop.DBus',path='/org/freedesktop/DBus',"
                                         "interface='org.freedesktop.DBus',member='NameOwnerChanged',arg0='")
        + kWatcherName + "'";
    r = sd_bus_add_match(
        bus_, &watcherMatch_, rule.c_str(),
        [](sd_bus_message* signal, void* userdata, sd_bus_error*) {
            return guarded([&] { return self(userdata)->watcher_owner_changed(signal); });
        },
        this);
    if (r < 0 || (r = sd_bus_request_name(bus_, serviceName_.c_str(), 0)) < 0) {
        error = r;
        return false;
    }
    named_ = true;

    sd_bus_error callError = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int hasOwner = 0;
    r = sd_bus_call_method(bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                           "NameHasOwner", &callError, &reply, "s", kWatcherName);
    if (r >= 0)
        r = sd_bus_message_read(reply, "b", &hasOwner);
    sd_bus_message_unref(reply);
    sd_bus_error_free(&callError);
    if (r >= 0 && hasOwner)
        register_with_watcher();
    else
        post_message("No tray host on the session bus (nothing owns org.kde.StatusNotifierWatcher): the icon "
                     "shows as soon as one starts. GNOME shows tray icons only with the AppIndicator extension. "
                     "The bridge runs on meanwhile");
    return true;
}

void StatusItem::register_with_watcher()
{
    registerCall_ = sd_bus_slot_unref(registerCall_);
    const int r = sd_bus_call_method_async(
        bus_, &registerCall_, kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
        [](sd_bus_message* reply, void* userdata, sd_bus_error*) {
            return guarded([&] { return self(userdata)->registered(reply); });
        }, this,
        "s", serviceName_.c_str());
    if (r < 0)
        post_message(std::string("Cannot ask the tray host for the icon: ") + std::strerror(-r));
}

int StatusItem::registered(sd_bus_message* reply)
{
    if (const sd_bus_error* error = sd_bus_message_get_error(reply))
        post_message(std::string("The tray host did not take the icon: ") + (error->message ? error->message : error->name));
    else
        post_message("Tray icon registered with the tray host");
    return 0;
}

int StatusItem::watcher_owner_changed(sd_bus_message* signal)
{
    const char* name = nullptr;
    const char* oldOwner = nullptr;
    const char* newOwner = nullptr;
    if (sd_bus_message_read(signal, "sss", &name, &oldOwner, &newOwner) < 0)
        return 0;
    if (newOwner && *newOwner)
        register_with_watcher();
    else
        post_message("The tray host has gone; the icon comes back when it returns");
    return 0;
}

void StatusItem::show(const ItemLook& look, const std::vector<std::string>& statusLines)
{
    const bool newIcon = look.icon != look_.icon;
    const bool newToolTip = newIcon || look.title != look_.title || look.description != look_.description;
    look_ = look;
    if (named_ && newIcon)
        sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewIcon", "");
    if (named_ && newToolTip)
        sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewToolTip", "");
    menu_.set_status_lines(statusLines);
}

void StatusItem::menu_changed()
{
    menu_.changed();
}

void StatusItem::remove()
{
    registerCall_ = sd_bus_slot_unref(registerCall_);
    watcherMatch_ = sd_bus_slot_unref(watcherMatch_);
    if (named_) {
        sd_bus_release_name(bus_, serviceName_.c_str());
        named_ = false;
    }
    menu_.remove();
    itemSlot_ = sd_bus_slot_unref(itemSlot_);
}

int StatusItem::get_item_property(const char* property, sd_bus_message* reply)
{
    const auto is = [property](const char* name) { return std::strcmp(property, name) == 0; };
    if (is("Category"))
        return sd_bus_message_append(reply, "s", "ApplicationStatus");
    if (is("Id"))
        return sd_bus_message_append(reply, "s", "orvantel");
    if (is("Title"))
        return sd_bus_message_append(reply, "s", "Orvantel");
    if (is("Status"))
        return sd_bus_message_append(reply, "s", "Active");
    if (is("WindowId"))
        return sd_bus_message_append(reply, "i", 0);
    if (is("IconPixmap"))
        return append_icon_pixmaps(reply, look_.icon);
    if (is("OverlayIconPixmap") || is("AttentionIconPixmap"))
        return sd_bus_message_append(reply, "a(iiay)", 0);
    if (is("ToolTip")) {
        int r = 0;
        if ((r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss")) < 0
            || (r = sd_bus_message_append(reply, "s", "")) < 0 || (r = append_icon_pixmaps(reply, look_.icon)) < 0
            || (r = sd_bus_message_append(reply, "ss", look_.title.c_str(), look_.description.c_str())) < 0)
            return r;
        return sd_bus_message_close_container(reply);
    }
    if (is("ItemIsMenu"))
        return sd_bus_message_append(reply, "b", 1);
    if (is("Menu"))
        return sd_bus_message_append(reply, "o", kMenuPath);
    // The icon names: none, the pixmaps say it all.
    return sd_bus_message_append(reply, "s", "");
}
