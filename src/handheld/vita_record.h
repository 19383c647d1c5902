#pragma once

#include <vector>

#include "core/wire_format.h"

// The record carried by the bytes of one receive: the first kGameDataSize
// bytes, the ones that did not arrive as zero. A record tagged kGameMagic
// with an empty title is the handheld's home screen: its title becomes
// "LiveArea" and its title id "livearea", each with a NUL after it and the
// bytes behind that NUL left as received. Any other tag only stores bytes.
GameData vita_record_from(const std::vector<char>& received);
