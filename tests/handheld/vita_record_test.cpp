// The record taken from the bytes of one read, without a socket: the same
// table runs as a Windows program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "handheld/vita_record.h"

namespace {

std::vector<char> bytes(std::uint32_t tag, const std::string& titleId, const std::string& title, std::size_t size)
{
    std::vector<char> received(std::max(size, kGameDataSize), '\0');
    for (int i = 0; i < 4; ++i)
        received[i] = static_cast<char>(tag >> (8 * i));
    std::memcpy(received.data() + 8, titleId.data(), std::min<std::size_t>(titleId.size(), 10));
    std::memcpy(received.data() + 18, title.data(), std::min<std::size_t>(title.size(), 130));
    for (std::size_t i = kGameDataSize; i < received.size(); ++i)
        received[i] = 'X';
    received.resize(size);
    return received;
}

struct VitaRecordCase {
    const char* name;
    std::vector<char> received;
    std::uint32_t tag;
    std::string titleId;
    std::string title;
};

// Fewer bytes than reach the title say nothing about what runs.
TEST(VitaRecord, BytesEndingBeforeTheTitleAreNoRecord)
{
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{16}, kShortestVitaRecord - 1}) {
        EXPECT_FALSE(vita_record_from(bytes(kGameMagic, "ABCD12345", "Some Game", size))) << size << " bytes";
        EXPECT_FALSE(vita_record_from(bytes(0x01020304, "ABCD12345", "Some Game", size))) << size << " bytes";
    }
    EXPECT_EQ(kShortestVitaRecord, 18u);
}

TEST(VitaRecord, IsTakenFromTheFirst148BytesWithTheHomeScreenRule)
{
    const VitaRecordCase cases[] = {
        {"tagged with a title", bytes(kGameMagic, "ABCD12345", "Some Game", 148), kGameMagic, "ABCD12345", "Some Game"},
        {"tagged, empty title", bytes(kGameMagic, "ABCD12345", "", 148), kGameMagic, "livearea", "LiveArea"},
        {"other tag, empty title", bytes(0x12345678, "ABCD12345", "", 148), 0x12345678, "ABCD12345", ""},
        {"other tag, the home screen's names", bytes(0x12345678, "livearea", "LiveArea", 148), 0x12345678, "livearea",
         "LiveArea"},
        {"more than a record", bytes(kGameMagic, "ABCD12345", "Some Game", 600), kGameMagic, "ABCD12345", "Some Game"},
        {"up to the title, other tag", bytes(0x01020304, "ABCDEFGHIJ", "Some Game", 18), 0x01020304, "ABCDEFGHIJ", ""},
        {"up to the title, tagged", bytes(kGameMagic, "ABCD12345", "Some Game", 18), kGameMagic, "livearea", "LiveArea"},
        {"one title byte", bytes(kGameMagic, "ABCD12345", "Some Game", 19), kGameMagic, "ABCD12345", "S"},
        {"full fields without NUL", bytes(kGameMagic, "ABCDEFGHIJ", std::string(130, 'T'), 148), kGameMagic,
         "ABCDEFGHIJ", std::string(130, 'T')},
    };
    for (const auto& c : cases) {
        const auto taken = vita_record_from(c.received);
        ASSERT_TRUE(taken) << c.name;
        const GameData& record = *taken;
        EXPECT_EQ(game_magic(record), c.tag) << c.name;
        EXPECT_EQ(game_title_id(record), c.titleId) << c.name;
        EXPECT_EQ(game_title(record), c.title) << c.name;
        // Only the tagged home screen is flagged as one.
        EXPECT_EQ(is_home_screen(record), c.tag == kGameMagic && c.titleId == std::string("livearea")) << c.name;
    }
}

TEST(VitaRecord, HomeScreenLeavesTheBytesBehindItsNulAsReceived)
{
    const GameData record = vita_record_from(bytes(kGameMagic, "ABCDEFGHIJ", "", 148)).value();
    EXPECT_EQ(std::string(record.titleId, 10), std::string("livearea\0J", 10));
    EXPECT_EQ(std::string(record.title, 9), std::string("LiveArea\0", 9));
}

TEST(VitaRecord, BytesThatDidNotArriveAreZero)
{
    const GameData record = vita_record_from(bytes(0x01020304, "ABCD12345", "Some Game", 20)).value();
    const auto* raw = reinterpret_cast<const unsigned char*>(&record);
    for (std::size_t i = 20; i < kGameDataSize; ++i)
        ASSERT_EQ(raw[i], 0u) << "byte " << i;
}

} // namespace
