#include "handheld/vita_record.h"

#include <algorithm>
#include <cstring>

std::optional<GameData> vita_record_from(const std::vector<char>& received)
{
    if (received.size() < kShortestVitaRecord)
        return std::nullopt;
    GameData record{};
    std::memcpy(&record, received.data(), std::min(received.size(), sizeof record));
    if (game_magic(record) == kGameMagic && record.title[0] == '\0') {
        std::memcpy(record.title, "LiveArea", sizeof "LiveArea");
        std::memcpy(record.titleId, "livearea", sizeof "livearea");
    }
    return record;
}
