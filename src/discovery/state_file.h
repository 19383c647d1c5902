#pragma once

// The small file in which discovery keeps the handheld it found last, so
// the next start tries that address first:
//   # Orvantel: the PS Vita found last
//   address=192.168.1.23
//   hardware=00:11:22:33:44:55
// `hardware` may be missing (not learnt). Lines in another form, unknown
// names and a second value make the file garbled.

#include <cstdint>
#include <optional>
#include <string>

constexpr const char* kStateFileName = "handheld";
// A longer file is not ours.
constexpr std::size_t kStateFileMaxBytes = 4096;

struct HandheldState {
    std::uint32_t address = 0; // host byte order
    std::string hardware;      // "aa:bb:cc:dd:ee:ff", lower case; empty when not known
};

// The state `text` holds; nothing when it is garbled or names no address.
std::optional<HandheldState> parse_handheld_state(const std::string& text);

// The file's text for `state`.
std::string format_handheld_state(const HandheldState& state);

// `text` as a hardware address in the file's form (six hex pairs split by
// ':' or '-', any case), or empty when it is none.
std::string normal_hardware_address(const std::string& text);
