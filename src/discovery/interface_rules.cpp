#include "discovery/interface_rules.h"

#include "base/ascii.h"

namespace {

// Where a rule looks.
enum class Field { kind, namePrefix, descriptionWord };

struct Rule {
    Field field;
    LinkKind kind;       // for Field::kind
    const char* pattern; // for the text fields, lower case
    const char* reason;
};

// Names on Linux (and as wine reports Linux links), descriptions on Windows.
const Rule kRules[] = {
    {Field::kind, LinkKind::loopback, "", "loopback"},
    {Field::kind, LinkKind::pointToPoint, "", "point-to-point link"},
    {Field::kind, LinkKind::tunnel, "", "tunnel"},
    // Windows reports the adapters it cannot name as "other"; the cards of
    // a LAN are Ethernet or Wi-Fi.
    {Field::kind, LinkKind::other, "", "not a network card"},
    {Field::namePrefix, LinkKind::other, "docker", "container network"},
    {Field::namePrefix, LinkKind::other, "br-", "container network"},
    {Field::namePrefix, LinkKind::other, "podman", "container network"},
    {Field::namePrefix, LinkKind::other, "cni", "container network"},
    {Field::namePrefix, LinkKind::other, "lxcbr", "container network"},
    {Field::namePrefix, LinkKind::other, "lxdbr", "container network"},
    {Field::namePrefix, LinkKind::other, "veth", "container link"},
    {Field::namePrefix, LinkKind::other, "virbr", "virtual machine network"},
    {Field::namePrefix, LinkKind::other, "vmnet", "virtual machine network"},
    {Field::namePrefix, LinkKind::other, "vboxnet", "virtual machine network"},
    {Field::namePrefix, LinkKind::other, "tun", "tunnel"},
    {Field::namePrefix, LinkKind::other, "tap", "tunnel"},
    {Field::namePrefix, LinkKind::other, "wg", "tunnel"},
    {Field::namePrefix, LinkKind::other, "zt", "tunnel"},
    {Field::namePrefix, LinkKind::other, "tailscale", "tunnel"},
    {Field::descriptionWord, LinkKind::other, "hyper-v", "virtual machine network"},
    {Field::descriptionWord, LinkKind::other, "vethernet", "virtual machine network"},
    {Field::descriptionWord, LinkKind::other, "wsl", "virtual machine network"},
    {Field::descriptionWord, LinkKind::other, "vmware", "virtual machine network"},
    {Field::descriptionWord, LinkKind::other, "virtualbox", "virtual machine network"},
    {Field::descriptionWord, LinkKind::other, "tap-windows", "tunnel"},
    {Field::descriptionWord, LinkKind::other, "wireguard", "tunnel"},
    {Field::descriptionWord, LinkKind::other, "wintun", "tunnel"},
};

bool matches(const Rule& rule, const NetInterface& link, const std::string& name, const std::string& description)
{
    switch (rule.field) {
    case Field::kind:
        return link.kind == rule.kind;
    case Field::namePrefix:
        return name.rfind(rule.pattern, 0) == 0;
    case Field::descriptionWord:
        return description.find(rule.pattern) != std::string::npos || name.find(rule.pattern) != std::string::npos;
    }
    return false;
}

} // namespace

std::string excluded_because(const NetInterface& link)
{
    if (!link.up)
        return "down";
    if (link.address == 0)
        return "no address";
    // 169.254.0.0/16: what a card gives itself when no DHCP server answers
    // (and what capture and VPN adapters carry); no router put a handheld there.
    if ((link.address & 0xFFFF0000) == 0xA9FE0000)
        return "link-local address";
    const std::string name = ascii_lower(link.name);
    const std::string description = ascii_lower(link.description);
    for (const Rule& rule : kRules)
        if (matches(rule, link, name, description))
            return rule.reason;
    return "";
}
