#include <gtest/gtest.h>

#include <cstring>
#include <mutex>

#include "core/shared_state.h"
#include "support/shared_records.h"
#include "tray/status_text.h"

namespace {

const UserData kAlex{"alex", "987", "42"};
const UserData kNobody{};
const std::string kRefusal = "Discord says: Invalid Client ID (4000)";

StatusSnapshot snapshot(bool vitaOk, const UserData& user, const std::string& title, const std::string& titleId,
                        const std::string& notice = "")
{
    return StatusSnapshot{"123", "192.168.0.5", 51966, user, vitaOk, GameText{title, titleId}, notice, {}, {}};
}

struct TooltipCase {
    const char* name;
    StatusSnapshot snapshot;
    std::u16string expected;
};

void PrintTo(const TooltipCase& c, std::ostream* os) { *os << c.name; }

class TooltipTest : public testing::TestWithParam<TooltipCase> {};

TEST_P(TooltipTest, ShowsTheLineThatMattersMostWithinTheLimit)
{
    const std::u16string tooltip = render_tray_text(GetParam().snapshot).tooltip;
    EXPECT_EQ(tooltip, GetParam().expected);
    EXPECT_LE(tooltip.size(), kTooltipUnits);
}

// Titles of a given length in UTF-16 units around the tooltip's limit:
// "Playing: " and " (ABCD12345)" take 21 of the 127.
const std::string k106 = std::string(106, 'T');
const std::string k107 = std::string(107, 'T');
// The cut at 126 units would fall between the two halves of U+1F3AE.
const std::string kPairAtTheCut = std::string(116, 'A') + "\xF0\x9F\x8E\xAE" + "BBBB";
const std::string kLongest = std::string(130, 'x');

INSTANTIATE_TEST_SUITE_P(Snapshots, TooltipTest, testing::Values(
    TooltipCase{"Playing", snapshot(true, kAlex, "Some Game", "ABCD12345"), u"Playing: Some Game (ABCD12345)"},
    TooltipCase{"ConnectedBeforeAnyRecord", snapshot(true, kAlex, "", ""), u"At LiveArea"},
    TooltipCase{"HandheldNotReachable", snapshot(false, kAlex, "Some Game", "ABCD12345"),
        u"PS Vita: connecting to 192.168.0.5:51966"},
    TooltipCase{"HandheldBeforeMissingDiscord",
        snapshot(false, kNobody, "", "", kNoDiscordClientNotice), u"PS Vita: connecting to 192.168.0.5:51966"},
    TooltipCase{"DiscordNotAnsweredYet", snapshot(true, kNobody, "Some Game", "ABCD12345"),
        u"Orvantel: waiting for Discord"},
    TooltipCase{"NoDiscordClientFound", snapshot(true, kNobody, "Some Game", "ABCD12345", kNoDiscordClientNotice),
        u"Orvantel: waiting for Discord"},
    // The user stays after Discord has gone; the notice tells.
    TooltipCase{"DiscordGoneAfterAUser", snapshot(true, kAlex, "Some Game", "ABCD12345", kNoDiscordClientNotice),
        u"Orvantel: waiting for Discord"},
    TooltipCase{"RefusalBeforeEverything", snapshot(false, kNobody, "", "", kRefusal),
        u"Discord says: Invalid Client ID (4000)"},
    TooltipCase{"RefusalWhilePlaying", snapshot(true, kNobody, "Some Game", "ABCD12345", kRefusal),
        u"Discord says: Invalid Client ID (4000)"},
    TooltipCase{"ExactlyAtTheLimit", snapshot(true, kAlex, k106, "ABCD12345"),
        u"Playing: " + std::u16string(106, u'T') + u" (ABCD12345)"},
    TooltipCase{"OneUnitOverTheLimit", snapshot(true, kAlex, k107, "ABCD12345"),
        u"Playing: " + std::u16string(107, u'T') + u" (ABCD1234\u2026"},
    TooltipCase{"LongestTitle", snapshot(true, kAlex, kLongest, "ABCD12345"),
        u"Playing: " + std::u16string(117, u'x') + u"\u2026"},
    TooltipCase{"NeverSplitsASurrogatePair", snapshot(true, kAlex, kPairAtTheCut, "ABCD12345"),
        u"Playing: " + std::u16string(116, u'A') + u"\u2026"},
    TooltipCase{"TextBeyondAsciiAsUtf16", snapshot(true, kAlex, "Caf\xC3\xA9 \xE3\x81\x82 \xF0\x9F\x8E\xAE", "PCSG00001"),
        u"Playing: Caf\u00E9 \u3042 \U0001F3AE (PCSG00001)"},
    TooltipCase{"ControlBytesAndIllFormedPartsBecomePlaceholders",
        snapshot(true, kAlex, "Evil\x1b]0;x\x07\nGame\xC3", "AB\tC"), u"Playing: Evil?]0;x??Game? (AB?C)"},
    TooltipCase{"HostWithANewline", StatusSnapshot{"123", "host\nmore", 51966, kAlex, false, {}, "", {}, {}},
        u"PS Vita: connecting to host?more:51966"}),
    [](const testing::TestParamInfo<TooltipCase>& info) { return std::string(info.param.name); });

TEST(StatusLogLine, IsTheScreensLinesOnOneLine)
{
    EXPECT_EQ(render_tray_text(snapshot(true, kAlex, "Some Game", "ABCD12345")).logLine,
              "Discord ID: 123 | Discord user: alex(#42) 987 | PS Vita: connected to 192.168.0.5:51966"
              " | Playing: Some Game (ABCD12345)");
    EXPECT_EQ(render_tray_text(snapshot(false, kNobody, "", "", kRefusal)).logLine,
              "Discord ID: 123 | Discord user: not connected | PS Vita: connecting to 192.168.0.5:51966"
              " | Discord says: Invalid Client ID (4000)");
    // A newline from the network or the configuration never starts a line.
    EXPECT_EQ(render_tray_text(StatusSnapshot{"1\r\n2", "h\nx", 51966, kNobody, true, {"A\nB", "C"}, "", {}, {}}).logLine,
              "Discord ID: 1??2 | Discord user: not connected | PS Vita: connected to h?x:51966 | Playing: A?B (C)");
}

TEST(StatusLines, AreTheScreensLinesWithoutLineEnds)
{
    EXPECT_EQ(render_tray_text(snapshot(true, kNobody, "", "")).lines,
              (std::vector<std::string>{"Discord ID: 123", "Discord user: not connected",
                                        "PS Vita: connected to 192.168.0.5:51966", "At LiveArea"}));
}

// The shared records as a lost link leaves them when the next connection is
// up: the previous record is still stored, but this link has brought none,
// so the presence shows nothing and the tooltip and menu show no game.
class TakenSnapshot : public testsupport::SharedRecordsTest {};

TEST_F(TakenSnapshot, LinkWithoutARecordShowsNoGameButTheStoredOneOnceItArrives)
{
    GameData stored{};
    std::memcpy(stored.titleId, "ABCD12345", 9);
    std::memcpy(stored.title, "Some Game", 9);
    {
        std::lock_guard<std::mutex> lock(userLock);
        user = kAlex;
    }
    testsupport::write_link_record([&stored](LinkState& link) {
        link.game = stored;
        link.vitaOk = true;
        link.hasRecord = false;
    });
    TrayText text = render_tray_text(take_status_snapshot("123", "192.168.0.5", 51966, {}));
    EXPECT_EQ(text.tooltip, u"At LiveArea");
    EXPECT_EQ(text.lines.back(), "At LiveArea");

    testsupport::write_link_record([](LinkState& link) { link.hasRecord = true; });
    text = render_tray_text(take_status_snapshot("123", "192.168.0.5", 51966, {}));
    EXPECT_EQ(text.tooltip, u"Playing: Some Game (ABCD12345)");
    EXPECT_EQ(text.lines.back(), "Playing: Some Game (ABCD12345)");
}

TEST(MenuLabel, DoublesEveryAmpersand)
{
    EXPECT_EQ(menu_label("Playing: Tom & Jerry (PCSE00001)"), "Playing: Tom && Jerry (PCSE00001)");
    EXPECT_EQ(menu_label("&&x&"), "&&&&x&&");
    EXPECT_EQ(menu_label("no ampersand"), "no ampersand");
}

} // namespace
