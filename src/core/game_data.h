#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The handheld's game status record, identical on the wire and in memory:
//   offset 0  magic    4 bytes, unsigned 32-bit little-endian record tag
//   offset 4  aux      4 bytes, carried but not interpreted
//   offset 8  titleId 10 bytes, NUL-terminated byte text
//   offset 18 title  130 bytes, NUL-terminated byte text
// A text field that holds no NUL ends at the end of its field.
struct GameData {
    unsigned char magic[4];
    unsigned char aux[4];
    char titleId[10];
    char title[130];
};

constexpr std::size_t kGameDataSize = 148;
constexpr std::uint32_t kGameMagic = 0xCAFECAFE;

static_assert(sizeof(GameData) == kGameDataSize, "GameData must be the 148-byte wire record");
static_assert(offsetof(GameData, magic) == 0, "magic at offset 0");
static_assert(offsetof(GameData, aux) == 4, "aux at offset 4");
static_assert(offsetof(GameData, titleId) == 8, "titleId at offset 8");
static_assert(offsetof(GameData, title) == 18, "title at offset 18");

// The record tag, decoded as little-endian whatever the host's byte order.
std::uint32_t game_magic(const GameData& game);

// The texts of the record, each ending at its first NUL or at the end of its field.
std::string game_title(const GameData& game);
std::string game_title_id(const GameData& game);
