#include <gtest/gtest.h>

#include <cstring>

#include "core/shared_state.h"
#include "core/wire_format.h"

namespace {

GameData record_from(const unsigned char (&bytes)[kGameDataSize])
{
    GameData record;
    std::memcpy(&record, bytes, sizeof record);
    return record;
}

TEST(GameData, TagIsDecodedLittleEndian)
{
    unsigned char bytes[kGameDataSize] = {0xFE, 0xCA, 0xFE, 0xCA};
    EXPECT_EQ(game_magic(record_from(bytes)), kGameMagic);
    unsigned char other[kGameDataSize] = {0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(game_magic(record_from(other)), 0x04030201u);
}

TEST(GameData, TextsEndAtTheirFieldWhenNoNulIsPresent)
{
    unsigned char bytes[kGameDataSize];
    std::memset(bytes, 'A', sizeof bytes);
    const GameData record = record_from(bytes);
    EXPECT_EQ(game_title_id(record), std::string(10, 'A'));
    EXPECT_EQ(game_title(record), std::string(130, 'A'));
}

TEST(GameData, TextsEndAtTheFirstNul)
{
    unsigned char bytes[kGameDataSize] = {};
    std::memcpy(bytes + 8, "ABCD12345", 10);
    std::memcpy(bytes + 18, "Some Game\0junk", 14);
    const GameData record = record_from(bytes);
    EXPECT_EQ(game_title_id(record), "ABCD12345");
    EXPECT_EQ(game_title(record), "Some Game");
}

// 43 kana and the first byte of the 44th fill the title's 130 bytes: the
// title ends after the 43rd, without half a character.
TEST(GameData, ATitleCutByItsFieldLosesItsHalfCharacter)
{
    std::string kana;
    for (int i = 0; i < 43; ++i)
        kana += "\xE3\x81\x82";
    unsigned char bytes[kGameDataSize] = {};
    std::memcpy(bytes + 18, (kana + "\xE3").data(), 130);
    EXPECT_EQ(game_title(record_from(bytes)), kana);
    std::memcpy(bytes + 18 + 127, "\xF0\x9F\x98", 3); // the first three bytes of an emoji
    EXPECT_EQ(game_title(record_from(bytes)), kana.substr(0, 127));
}

TEST(SharedState, StartsEmpty)
{
    const GameText text = copy_game_text();
    EXPECT_EQ(text.title, "");
    EXPECT_EQ(text.titleId, "");
    EXPECT_EQ(game_magic(game), 0u);
    EXPECT_TRUE(copy_user().username.empty());
    EXPECT_FALSE(vitaOk.load());
}

} // namespace
