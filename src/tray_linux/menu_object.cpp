#include "tray_linux/menu_object.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "tray_linux/bus_callback.h"

namespace {

constexpr const char* kMenuInterface = "com.canonical.dbusmenu";

MenuObject* self(void* userdata)
{
    return static_cast<MenuObject*>(userdata);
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

#define MENU_METHOD(name, in, out, member)                                                                    \
    SD_BUS_METHOD(name, in, out,                                                                              \
                  [](sd_bus_message* call, void* userdata, sd_bus_error*) {                                  \
                      return guarded([&] { return self(userdata)->member(call); });                           \
                  },                                                                                          \
                  SD_BUS_VTABLE_UNPRIVILEGED)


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

MenuObject::MenuObject(sd_bus* bus, MenuActions actions)
    : bus_(bus), actions_(std::move(actions))
{
}

MenuObject::~MenuObject()
{
    remove();
}

int MenuObject::start()
{
    return sd_bus_add_object_vtable(bus_, &slot_, kMenuPath, kMenuInterface, kMenuVtable, this);
}

void MenuObject::remove()
{
    slot_ = sd_bus_slot_unref(slot_);
}

void MenuObject::set_status_lines(const std::vector<std::string>& statusLines)
{
    if (statusLines == statusLines_)
        return;
    statusLines_ = statusLines;
    changed();
}

void MenuObject::changed()
{
    const std::uint32_t before = revision_;
    current_items();
    if (revision_ != before)
        emit_layout_updated();
}

void MenuObject::emit_layout_updated()
{
    if (slot_)
        sd_bus_emit_signal(bus_, kMenuPath, kMenuInterface, "LayoutUpdated", "ui", revision_, kMenuRoot);
}

const std::vector<MenuItem>& MenuObject::current_items()
{
    std::vector<MenuItem> items = menu_items(statusLines_, actions_.startsAtLogin(), actions_.paused());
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

const MenuItem* MenuObject::find_item(int id)
{
    for (const MenuItem& item : items_)
        if (item.id == id)
            return &item;
    return nullptr;
}

int MenuObject::get_layout(sd_bus_message* call)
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

int MenuObject::get_group_properties(sd_bus_message* call)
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

int MenuObject::get_property(sd_bus_message* call)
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

int MenuObject::event(sd_bus_message* call)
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

int MenuObject::event_group(sd_bus_message* call)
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

int MenuObject::about_to_show(sd_bus_message* call)
{
    const std::uint32_t before = revision_;
    current_items();
    return sd_bus_reply_method_return(call, "b", static_cast<int>(revision_ != before));
}

int MenuObject::about_to_show_group(sd_bus_message* call)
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
