#include "handheld/vita_record.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kHomeScreenTitle[] = "LiveArea";
constexpr char kHomeScreenTitleId[] = "livearea";

} // namespace

std::optional<GameData> vita_record_from(const std::vector<char>& received)
{
    if (received.size() < kShortestVitaRecord)
        return std::nullopt;
    GameData record{};
    std::memcpy(&record, received.data(), std::min(received.size(), sizeof record));
    if (game_magic(record) == kGameMagic && record.title[0] == '\0') {
        std::memcpy(record.title, kHomeScreenTitle, sizeof kHomeScreenTitle);
        std::memcpy(record.titleId, kHomeScreenTitleId, sizeof kHomeScreenTitleId);
    }
    return record;
}

bool is_home_screen(const GameData& record)
{
    return game_magic(record) == kGameMagic && game_title(record) == kHomeScreenTitle
        && game_title_id(record) == kHomeScreenTitleId;
}
