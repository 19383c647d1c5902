#include "core/vita_address.h"

namespace {

bool is_port(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

} // namespace

VitaAddress split_vita_address(const std::string& vitaIP)
{
    if (!vitaIP.empty() && vitaIP[0] == '[') {
        const std::size_t close = vitaIP.find(']');
        if (close == std::string::npos || close == 1)
            return VitaAddress{vitaIP, {}};
        const std::string host = vitaIP.substr(1, close - 1);
        const std::string rest = vitaIP.substr(close + 1);
        if (rest.empty())
            return VitaAddress{host, {}};
        if (rest[0] == ':' && is_port(rest.substr(1)))
            return VitaAddress{host, rest.substr(1)};
        return VitaAddress{vitaIP, {}};
    }
    // More than one colon: an IPv6 address, which has no room for a port
    // without brackets.
    const std::size_t colon = vitaIP.find(':');
    if (colon == std::string::npos || colon == 0 || vitaIP.find(':', colon + 1) != std::string::npos)
        return VitaAddress{vitaIP, {}};
    const std::string port = vitaIP.substr(colon + 1);
    if (!is_port(port))
        return VitaAddress{vitaIP, {}};
    return VitaAddress{vitaIP.substr(0, colon), port};
}
