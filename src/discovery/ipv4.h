#pragma once

// IPv4 addresses as discovery handles them: 32-bit numbers in host byte
// order, written as dotted quads.

#include <cstdint>
#include <optional>
#include <string>

// "192.168.1.5"
std::string ipv4_text(std::uint32_t address);

// The address a dotted quad names (four decimal numbers 0-255, nothing
// around them); nothing otherwise.
std::optional<std::uint32_t> parse_ipv4(const std::string& text);
