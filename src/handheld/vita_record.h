#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "core/wire_format.h"

// The fewest bytes that make a record: everything before the title. A peer
// that ends the connection sooner has not said what runs, and the previous
// record stands.
constexpr std::size_t kShortestVitaRecord = offsetof(GameData, title);

// The record carried by the bytes of one read, or nothing when fewer than
// kShortestVitaRecord arrived. The record is the first kGameDataSize bytes,
// the ones that did not arrive as zero. A record tagged kGameMagic with an
// empty title is the handheld's home screen: its title becomes "LiveArea"
// and its title id "livearea", each with a NUL after it and the bytes behind
// that NUL left as received. Any other tag only stores bytes.
std::optional<GameData> vita_record_from(const std::vector<char>& received);

// True for a record that vita_record_from made the home screen's: tagged
// kGameMagic, with the home screen's title and title id.
bool is_home_screen(const GameData& record);
