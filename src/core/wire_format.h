#pragma once

// The handheld status service's wire format: one fixed-size record per TCP
// connection on port kVitaPort, stored in memory exactly as it arrives.
//   offset 0  magic    4 bytes, unsigned 32-bit little-endian record tag
//   offset 4  aux      4 bytes, carried but not interpreted
//   offset 8  titleId 10 bytes, NUL-terminated byte text
//   offset 18 title  130 bytes, NUL-terminated byte text
// A text field that holds no NUL ends at the end of its field.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "base/utf8.h"

struct GameData {
    unsigned char magic[4];
    unsigned char aux[4];
    char titleId[10];
    char title[130];
};

constexpr std::size_t kGameDataSize = 148;
constexpr std::uint32_t kGameMagic = 0xCAFECAFE;

// The service's TCP port (0xCAFE); not configurable.
constexpr int kVitaPort = 51966;

// Size of the one read the poller asks for per connection; the record is
// taken from its first kGameDataSize bytes.
constexpr std::size_t kVitaReadSize = 600;

static_assert(sizeof(GameData) == kGameDataSize, "GameData must be the 148-byte wire record");
static_assert(offsetof(GameData, magic) == 0, "magic at offset 0");
static_assert(offsetof(GameData, aux) == 4, "aux at offset 4");
static_assert(offsetof(GameData, titleId) == 8, "titleId at offset 8");
static_assert(offsetof(GameData, title) == 18, "title at offset 18");

// The record tag, decoded as little-endian whatever the host's byte order.
inline std::uint32_t game_magic(const GameData& game)
{
    return static_cast<std::uint32_t>(game.magic[0])
        | static_cast<std::uint32_t>(game.magic[1]) << 8
        | static_cast<std::uint32_t>(game.magic[2]) << 16
        | static_cast<std::uint32_t>(game.magic[3]) << 24;
}

// A text field's bytes up to its first NUL or the end of the field; a text
// that the field's end cuts loses the half character it would end in.
inline std::string game_field_text(const char* field, std::size_t size)
{
    const void* nul = std::memchr(field, '\0', size);
    if (nul)
        return std::string(field, static_cast<std::size_t>(static_cast<const char*>(nul) - field));
    return std::string(field, utf8_whole_length(std::string_view(field, size)));
}

inline std::string game_title(const GameData& game)
{
    return game_field_text(game.title, sizeof game.title);
}

inline std::string game_title_id(const GameData& game)
{
    return game_field_text(game.titleId, sizeof game.titleId);
}
