#include "core/game_data.h"

#include <cstring>

namespace {

std::string bounded_text(const char* field, std::size_t size)
{
    const void* nul = std::memchr(field, '\0', size);
    std::size_t length = nul ? static_cast<const char*>(nul) - field : size;
    return std::string(field, length);
}

} // namespace

std::uint32_t game_magic(const GameData& game)
{
    return static_cast<std::uint32_t>(game.magic[0])
        | static_cast<std::uint32_t>(game.magic[1]) << 8
        | static_cast<std::uint32_t>(game.magic[2]) << 16
        | static_cast<std::uint32_t>(game.magic[3]) << 24;
}

std::string game_title(const GameData& game)
{
    return bounded_text(game.title, sizeof game.title);
}

std::string game_title_id(const GameData& game)
{
    return bounded_text(game.titleId, sizeof game.titleId);
}
