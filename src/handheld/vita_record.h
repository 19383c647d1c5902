#pragma once

#include <vector>

#include "core/game_data.h"

// Size of the one read the poller asks for per connection; the record is
// taken from its first kGameDataSize bytes.
constexpr std::size_t kVitaReadSize = 600;

// The record carried by the bytes of one receive: the first kGameDataSize
// bytes, the ones that did not arrive as zero. A record tagged kGameMagic
// with an empty title is the handheld's home screen: its title becomes
// "LiveArea" and its title id "livearea", each with a NUL after it and the
// bytes behind that NUL left as received. Any other tag only stores bytes.
GameData vita_record_from(const std::vector<char>& received);
