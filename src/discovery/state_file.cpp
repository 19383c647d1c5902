#include "discovery/state_file.h"

#include <cctype>

#include "base/ascii.h"
#include "base/text_lines.h"
#include "discovery/ipv4.h"

std::string normal_hardware_address(const std::string& text)
{
    if (text.size() != 17)
        return "";
    std::string normal;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (i % 3 == 2) {
            if (c != ':' && c != '-')
                return "";
            normal += ':';
        } else {
            if (!std::isxdigit(c))
                return "";
            normal += ascii_lower(text[i]);
        }
    }
    return normal;
}

std::optional<HandheldState> parse_handheld_state(const std::string& text)
{
    std::optional<std::uint32_t> address;
    std::optional<std::string> hardware;
    for (const std::string& line : text_lines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t equals = line.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        const std::string name = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (name == "address" && !address) {
            address = parse_ipv4(value);
            if (!address || *address == 0)
                return std::nullopt;
        } else if (name == "hardware" && !hardware) {
            hardware = normal_hardware_address(value);
            if (hardware->empty())
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!address)
        return std::nullopt;
    return HandheldState{*address, hardware.value_or("")};
}

std::string format_handheld_state(const HandheldState& state)
{
    std::string text = "# Orvantel: the PS Vita found last\naddress=" + ipv4_text(state.address) + "\n";
    if (!state.hardware.empty())
        text += "hardware=" + state.hardware + "\n";
    return text;
}
