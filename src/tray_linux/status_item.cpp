#include "tray_linux/status_item.h"

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/output_sink.h"
#include "tray/icon_pixels.h"

namespace {

constexpr const char* kItemPath = "/StatusNotifierItem";
constexpr const char* kItemInterface = "org.kde.StatusNotifierItem";
constexpr const char* kMenuPath = "/MenuBar";
constexpr const char* kMenuInterface = "com.canonical.dbusmenu";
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
std::vector<std::uint8_t> argb_bytes(int size)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t pixel : draw_icon_pixels(size)) {
        const unsigned alpha = pixel >> 24;
        bytes.push_back(static_cast<std::uint8_t>(alpha));
        for (int shift : {16, 8, 0}) {
            const unsigned premultiplied = pixel >> shift & 0xFF;
            bytes.push_back(static_cast<std::uint8_t>(alpha ? std::min(255u, premultiplied * 255 / alpha) : 0));
        }
    }
    return bytes;
}

int append_icon_pixmaps(sd_bus_message* reply)
{
    static const std::vector<std::vector<std::uint8_t>> icons = [] {
        std::vector<std::vector<std::uint8_t>> drawn;
        for (int size : kIconSizes)
            drawn.push_back(argb_bytes(size));
        return drawn;
    }();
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

bool wanted(const std::vector<std::string>& names, const char* name)
{
    return names.empty() || std::find(names.begin(), names.end(), name) != names.end();
}

int append_value(sd_bus_message* m, const MenuProperty& property)
{
    const char signature[] = {property.type, '\0'};
    int r = sd_bus_message_open_container(m, 'v', signature);
    if (r < 0)
        return r;
    if (property.type == 's')
        r = sd_bus_message_append(m, "s", property.text.c_str());
    else
        r = sd_bus_message_append_basic(m, property.type, &property.number);
    return r < 0 ? r : sd_bus_message_close_container(m);
}

// The item's properties as an a{sv}, only those in `names` (all when empty).
int append_properties(sd_bus_message* m, const MenuItem& item, const std::vector<std::string>& names)
{
    int r = sd_bus_message_open_container(m, 'a', "{sv}");
    for (const MenuProperty& property : menu_properties(item)) {
        if (r < 0 || !wanted(names, property.name.c_str()))
            continue;
        if ((r = sd_bus_message_open_container(m, 'e', "sv")) >= 0
            && (r = sd_bus_message_append(m, "s", property.name.c_str())) >= 0 && (r = append_value(m, property)) >= 0)
            r = sd_bus_message_close_container(m);
    }
    return r < 0 ? r : sd_bus_message_close_container(m);
}

// One (ia{sv}av) node: `item`, with `children` under it.
int append_node(sd_bus_message* m, const MenuItem& item, const std::vector<MenuItem>& children,
                const std::vector<std::string>& names)
{
    int r = 0;
    if ((r = sd_bus_message_open_container(m, 'r', "ia{sv}av")) < 0 || (r = sd_bus_message_append(m, "i", item.id)) < 0
        || (r = append_properties(m, item, names)) < 0 || (r = sd_bus_message_open_container(m, 'a', "v")) < 0)
        return r;
    for (const MenuItem& child : children) {
        if ((r = sd_bus_message_open_container(m, 'v', "(ia{sv}av)")) < 0 || (r = append_node(m, child, {}, names)) < 0
            || (r = sd_bus_message_close_container(m)) < 0)
            return r;
    }
    if ((r = sd_bus_message_close_container(m)) < 0)
        return r;
    return sd_bus_message_close_container(m);
}

int read_strings(sd_bus_message* m, std::vector<std::string>& strings)
{
    char** read = nullptr;
    const int r = sd_bus_message_read_strv(m, &read);
    if (r < 0)
        return r;
    for (char** s = read; s && *s; ++s) {
        strings.emplace_back(*s);
        std::free(*s);
    }
    std::free(read);
    return 0;
}

int item_property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void* userdata,
                  sd_bus_error*)
{
    return self(userdata)->get_item_property(property, reply);
}

int menu_property(sd_bus*, const char*, const char*, const char* property, sd_bus_message* reply, void*,
                  sd_bus_error*)
{
    if (std::strcmp(property, "Version") == 0)
        return sd_bus_message_append(reply, "u", 3u);
    if (std::strcmp(property, "TextDirection") == 0)
        return sd_bus_message_append(reply, "s", "ltr");
    if (std::strcmp(property, "Status") == 0)
        return sd_bus_message_append(reply, "s", "normal");
    return sd_bus_message_append(reply, "as", 0); // IconThemePath
}

// Activate, SecondaryActivate, ContextMenu, Scroll: the item has no window;
// hosts show the menu themselves, as ItemIsMenu asks.
int ignore_call(sd_bus_message* call, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(call, "");
}

#define MENU_METHOD(name, in, out, member)                                                                    \
    SD_BUS_METHOD(name, in, out,                                                                              \
                  [](sd_bus_message* call, void* userdata, sd_bus_error*) { return self(userdata)->member(call); }, \
                  SD_BUS_VTABLE_UNPRIVILEGED)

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

const sd_bus_vtable kMenuVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Version", "u", menu_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("TextDirection", "s", menu_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Status", "s", menu_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("IconThemePath", "as", menu_property, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    MENU_METHOD("GetLayout", "iias", "u(ia{sv}av)", get_layout),
    MENU_METHOD("GetGroupProperties", "aias", "a(ia{sv})", get_group_properties),
    MENU_METHOD("GetProperty", "is", "v", get_property),
    MENU_METHOD("Event", "isvu", "", event),
    MENU_METHOD("EventGroup", "a(isvu)", "ai", event_group),
    MENU_METHOD("AboutToShow", "i", "b", about_to_show),
    MENU_METHOD("AboutToShowGroup", "ai", "aiai", about_to_show_group),
    SD_BUS_SIGNAL("ItemsPropertiesUpdated", "a(ia{sv})a(ias)", 0),
    SD_BUS_SIGNAL("LayoutUpdated", "ui", 0),
    SD_BUS_SIGNAL("ItemActivationRequested", "iu", 0),
    SD_BUS_VTABLE_END,
};

} // namespace

StatusItem::StatusItem(sd_bus* bus, MenuActions actions)
    : bus_(bus)
    , actions_(std::move(actions))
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
        || (r = sd_bus_add_object_vtable(bus_, &menuSlot_, kMenuPath, kMenuInterface, kMenuVtable, this)) < 0) {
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
        [](sd_bus_message* signal, void* userdata, sd_bus_error*) { return self(userdata)->watcher_owner_changed(signal); },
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
        [](sd_bus_message* reply, void* userdata, sd_bus_error*) { return self(userdata)->registered(reply); }, this,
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

void StatusItem::show(const std::string& tooltip, const std::vector<std::string>& statusLines)
{
    if (tooltip != tooltip_) {
        tooltip_ = tooltip;
        if (named_)
            sd_bus_emit_signal(bus_, kItemPath, kItemInterface, "NewToolTip", "");
    }
    if (statusLines != statusLines_) {
        statusLines_ = statusLines;
        menu_changed();
    }
}

void StatusItem::menu_changed()
{
    const std::uint32_t before = revision_;
    current_items();
    if (revision_ != before)
        emit_layout_updated();
}

void StatusItem::emit_layout_updated()
{
    if (named_)
        sd_bus_emit_signal(bus_, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", revision_, kMenuRoot);
}

const std::vector<MenuItem>& StatusItem::current_items()
{
    std::vector<MenuItem> items = menu_items(statusLines_, actions_.startsAtLogin());
    const auto same = [](const MenuItem& a, const MenuItem& b) {
        return a.id == b.id && a.separator == b.separator && a.label == b.label && a.enabled == b.enabled
            && a.checkmark == b.checkmark && a.checked == b.checked;
    };
    if (!std::equal(items.begin(), items.end(), items_.begin(), items_.end(), same)) {
        items_ = std::move(items);
        ++revision_;
    }
    return items_;
}

const MenuItem* StatusItem::find_item(int id)
{
    for (const MenuItem& item : items_)
        if (item.id == id)
            return &item;
    return nullptr;
}

void StatusItem::remove()
{
    registerCall_ = sd_bus_slot_unref(registerCall_);
    watcherMatch_ = sd_bus_slot_unref(watcherMatch_);
    if (named_) {
        sd_bus_release_name(bus_, serviceName_.c_str());
        named_ = false;
    }
    menuSlot_ = sd_bus_slot_unref(menuSlot_);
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
        return append_icon_pixmaps(reply);
    if (is("OverlayIconPixmap") || is("AttentionIconPixmap"))
        return sd_bus_message_append(reply, "a(iiay)", 0);
    if (is("ToolTip")) {
        int r = 0;
        if ((r = sd_bus_message_open_container(reply, 'r', "sa(iiay)ss")) < 0
            || (r = sd_bus_message_append(reply, "s", "")) < 0 || (r = append_icon_pixmaps(reply)) < 0
            || (r = sd_bus_message_append(reply, "ss", tooltip_.c_str(), "")) < 0)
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

int StatusItem::get_layout(sd_bus_message* call)
{
    int parent = 0, depth = 0;
    std::vector<std::string> names;
    int r = sd_bus_message_read(call, "ii", &parent, &depth);
    if (r < 0 || (r = read_strings(call, names)) < 0)
        return r;
    const std::vector<MenuItem>& items = current_items();
    MenuItem root;
    const MenuItem* node = parent == kMenuRoot ? &root : find_item(parent);
    if (!node)
        return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "No menu item %d", parent);

    sd_bus_message* reply = nullptr;
    if ((r = sd_bus_message_new_method_return(call, &reply)) >= 0 && (r = sd_bus_message_append(reply, "u", revision_)) >= 0
        && (r = append_node(reply, *node, parent == kMenuRoot && depth != 0 ? items : std::vector<MenuItem>{}, names)) >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int StatusItem::get_group_properties(sd_bus_message* call)
{
    std::vector<int> ids;
    const void* array = nullptr;
    std::size_t size = 0;
    int r = sd_bus_message_read_array(call, 'i', &array, &size);
    if (r < 0)
        return r;
    ids.assign(static_cast<const int*>(array), static_cast<const int*>(array) + size / sizeof(int));
    std::vector<std::string> names;
    if ((r = read_strings(call, names)) < 0)
        return r;
    const std::vector<MenuItem>& items = current_items();

    sd_bus_message* reply = nullptr;
    if ((r = sd_bus_message_new_method_return(call, &reply)) < 0
        || (r = sd_bus_message_open_container(reply, 'a', "(ia{sv})")) < 0) {
        sd_bus_message_unref(reply);
        return r;
    }
    for (const MenuItem& item : items) {
        if (!ids.empty() && std::find(ids.begin(), ids.end(), item.id) == ids.end())
            continue;
        if ((r = sd_bus_message_open_container(reply, 'r', "ia{sv}")) < 0
            || (r = sd_bus_message_append(reply, "i", item.id)) < 0 || (r = append_properties(reply, item, names)) < 0
            || (r = sd_bus_message_close_container(reply)) < 0)
            break;
    }
    if (r >= 0 && (r = sd_bus_message_close_container(reply)) >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}

int StatusItem::get_property(sd_bus_message* call)
{
    int id = 0;
    const char* name = nullptr;
    int r = sd_bus_message_read(call, "is", &id, &name);
    if (r < 0)
        return r;
    current_items();
    const MenuItem* item = find_item(id);
    if (!item)
        return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "No menu item %d", id);
    for (const MenuProperty& property : menu_properties(*item)) {
        if (property.name != name)
            continue;
        sd_bus_message* reply = nullptr;
        if ((r = sd_bus_message_new_method_return(call, &reply)) >= 0 && (r = append_value(reply, property)) >= 0)
            r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }
    return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "Menu item %d has no property %s", id, name);
}

int StatusItem::event(sd_bus_message* call)
{
    int id = 0;
    const char* kind = nullptr;
    const int r = sd_bus_message_read(call, "is", &id, &kind);
    if (r < 0)
        return r;
    current_items();
    if (!find_item(id))
        return sd_bus_reply_method_errorf(call, SD_BUS_ERROR_INVALID_ARGS, "No menu item %d", id);
    // Replied to first: an action may stop the program.
    const int replied = sd_bus_reply_method_return(call, "");
    if (std::strcmp(kind, "clicked") == 0)
        actions_.clicked(id);
    return replied;
}

int StatusItem::event_group(sd_bus_message* call)
{
    std::vector<int> clicked, unknown;
    int r = sd_bus_message_enter_container(call, 'a', "(isvu)");
    if (r < 0)
        return r;
    current_items();
    while ((r = sd_bus_message_enter_container(call, 'r', "isvu")) > 0) {
        int id = 0;
        const char* kind = nullptr;
        if ((r = sd_bus_message_read(call, "is", &id, &kind)) < 0 || (r = sd_bus_message_skip(call, "vu")) < 0
            || (r = sd_bus_message_exit_container(call)) < 0)
            return r;
        if (!find_item(id))
            unknown.push_back(id);
        else if (std::strcmp(kind, "clicked") == 0)
            clicked.push_back(id);
    }
    if (r < 0)
        return r;
    sd_bus_message* reply = nullptr;
    if ((r = sd_bus_message_new_method_return(call, &reply)) >= 0
        && (r = sd_bus_message_append_array(reply, 'i', unknown.data(), unknown.size() * sizeof(int))) >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    for (int id : clicked)
        actions_.clicked(id);
    return r;
}

int StatusItem::about_to_show(sd_bus_message* call)
{
    const std::uint32_t before = revision_;
    current_items();
    return sd_bus_reply_method_return(call, "b", static_cast<int>(revision_ != before));
}

int StatusItem::about_to_show_group(sd_bus_message* call)
{
    const std::uint32_t before = revision_;
    current_items();
    const std::vector<int> updates = revision_ != before ? std::vector<int>{kMenuRoot} : std::vector<int>{};
    sd_bus_message* reply = nullptr;
    int r = sd_bus_message_new_method_return(call, &reply);
    if (r >= 0 && (r = sd_bus_message_append_array(reply, 'i', updates.data(), updates.size() * sizeof(int))) >= 0
        && (r = sd_bus_message_append_array(reply, 'i', nullptr, 0)) >= 0)
        r = sd_bus_send(nullptr, reply, nullptr);
    sd_bus_message_unref(reply);
    return r;
}
