#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

StatusSnapshot with(StatusSnapshot snapshot, const std::function<void(StatusSnapshot&)>& change)
{
    change(snapshot);
    return snapshot;
}

struct TooltipCase {
    const char* name;
    StatusSnapshot snapshot;
    std::u16string expected;
    IconState icon;
};

void PrintTo(const TooltipCase& c, std::ostream* os) { *os << c.name; }

class TooltipTest : public testing::TestWithParam<TooltipCase> {};

TEST_P(TooltipTest, SaysWhetherTheUserIsShownAndWhyWithinTheLimit)
{
    const TrayText text = render_tray_text(GetParam().snapshot);
    EXPECT_EQ(text.tooltip, GetParam().expected);
    EXPECT_LE(text.tooltip.size(), kTooltipUnits);
    EXPECT_EQ(text.icon, GetParam().icon);
}

const std::u16string kAway = u"Not shown: no PS Vita connected\nPS Vita: connecting to 192.168.0.5:51966";
const std::u16string kWaiting = u"Not shown: waiting for Discord\nStart Discord's desktop app on this computer";
const std::u16string kRefused =
    u"Not shown: Discord refused appID 123\nSet appID to your app's Application ID (Discord Developer Portal)";
// Notices of a given length in UTF-16 units around the tooltip's limit:
// "Not shown: Discord says: " takes 25 of the 127.
const std::string k102 = std::string(102, 'T');
const std::string k103 = std::string(103, 'T');
// The cut at 126 units would fall between the two halves of U+1F3AE.
const std::string kPairAtTheCut = std::string(100, 'A') + "\xF0\x9F\x8E\xAE" + "BBBB";
const std::string kLongest = std::string(130, 'x');
const auto kPaused = [](StatusSnapshot& s) { s.paused = true; };

INSTANTIATE_TEST_SUITE_P(Snapshots, TooltipTest, testing::Values(
    TooltipCase{"Playing", snapshot(true, kAlex, "Some Game", "ABCD12345"),
        u"Shown in Discord: Some Game\nPlaying: Some Game (ABCD12345)", IconState::kShown},
    TooltipCase{"ConnectedBeforeAnyRecord", snapshot(true, kAlex, "", ""),
        u"Shown in Discord: LiveArea (the home screen)\nAt LiveArea", IconState::kShown},
    TooltipCase{"RenamedGameAsDiscordShowsIt",
        with(snapshot(true, kAlex, "Some Game", "ABCD12345"), [](StatusSnapshot& s) { s.gameSettings.title = "Better"; }),
        u"Shown in Discord: Better\nPlaying: Better (renamed from Some Game, ABCD12345)", IconState::kShown},
    TooltipCase{"HiddenGame",
        with(snapshot(true, kAlex, "Some Game", "ABCD12345"), [](StatusSnapshot& s) { s.gameSettings.hide = true; }),
        u"Not shown: this game is hidden (hide=yes in its section)\nPlaying: Some Game (ABCD12345) (hidden)",
        IconState::kNotShown},
    TooltipCase{"HiddenHomeScreen", with(snapshot(true, kAlex, "", ""), [](StatusSnapshot& s) { s.homeScreenHidden = true; }),
        u"Not shown: the home screen is hidden (homeScreen=hide)\nAt LiveArea", IconState::kNotShown},
    TooltipCase{"HiddenHomeScreenLeavesAGameShown",
        with(snapshot(true, kAlex, "Some Game", "ABCD12345"), [](StatusSnapshot& s) { s.homeScreenHidden = true; }),
        u"Shown in Discord: Some Game\nPlaying: Some Game (ABCD12345)", IconState::kShown},
    TooltipCase{"PausedWhilePlaying", with(snapshot(true, kAlex, "Some Game", "ABCD12345"), kPaused),
        u"Paused\nPlaying: Some Game (ABCD12345) (paused: not shown in Discord)", IconState::kPaused},
    TooltipCase{"PausedBeforeEverything", with(snapshot(false, kNobody, "", "", kRefusal), kPaused),
        u"Paused\nPS Vita: connecting to 192.168.0.5:51966 (paused: not shown in Discord)", IconState::kPaused},
    TooltipCase{"HandheldNotReachable", snapshot(false, kAlex, "Some Game", "ABCD12345"), kAway, IconState::kNotShown},
    TooltipCase{"HandheldBeforeMissingDiscord", snapshot(false, kNobody, "", "", kNoDiscordClientNotice), kAway,
        IconState::kNotShown},
    TooltipCase{"DiscordNotAnsweredYet", snapshot(true, kNobody, "Some Game", "ABCD12345"), kWaiting,
        IconState::kNotShown},
    TooltipCase{"NoDiscordClientFound", snapshot(true, kNobody, "Some Game", "ABCD12345", kNoDiscordClientNotice),
        kWaiting, IconState::kNotShown},
    // The user stays after Discord has gone; the notice tells.
    TooltipCase{"DiscordGoneAfterAUser", snapshot(true, kAlex, "Some Game", "ABCD12345", kNoDiscordClientNotice),
        kWaiting, IconState::kNotShown},
    TooltipCase{"RefusalBeforeEverything", snapshot(false, kNobody, "", "", kRefusal), kRefused, IconState::kNotShown},
    TooltipCase{"RefusalWhilePlaying", snapshot(true, kNobody, "Some Game", "ABCD12345", kRefusal), kRefused,
        IconState::kNotShown},
    TooltipCase{"OtherRefusalAsDiscordSaysIt",
        snapshot(true, kAlex, "Some Game", "ABCD12345", "Discord says: state too short (4000)"),
        u"Not shown: Discord says: state too short (4000)", IconState::kNotShown},
    TooltipCase{"ExactlyAtTheLimit", snapshot(true, kAlex, "Some Game", "ABCD12345", "Discord says: " + k102),
        u"Not shown: Discord says: " + std::u16string(102, u'T'), IconState::kNotShown},
    TooltipCase{"OneUnitOverTheLimit", snapshot(true, kAlex, "Some Game", "ABCD12345", "Discord says: " + k103),
        u"Not shown: Discord says: " + std::u16string(101, u'T') + u"\u2026", IconState::kNotShown},
    TooltipCase{"LongestTitle", snapshot(true, kAlex, kLongest, "ABCD12345"),
        u"Shown in Discord: " + std::u16string(108, u'x') + u"\u2026", IconState::kShown},
    TooltipCase{"NeverSplitsASurrogatePair",
        snapshot(true, kAlex, "Some Game", "ABCD12345", "Discord says: " + kPairAtTheCut),
        u"Not shown: Discord says: " + std::u16string(100, u'A') + u"\u2026", IconState::kNotShown},
    TooltipCase{"TextBeyondAsciiAsUtf16", snapshot(true, kAlex, "Caf\xC3\xA9 \xE3\x81\x82 \xF0\x9F\x8E\xAE", "PCSG00001"),
        u"Shown in Discord: Caf\u00E9 \u3042 \U0001F3AE\nPlaying: Caf\u00E9 \u3042 \U0001F3AE (PCSG00001)",
        IconState::kShown},
    TooltipCase{"ControlBytesAndIllFormedPartsBecomePlaceholders",
        snapshot(true, kAlex, "Evil\x1b]0;x\x07\nGame\xC3", "AB\tC"),
        u"Shown in Discord: Evil?]0;x??Game?\nPlaying: Evil?]0;x??Game? (AB?C)", IconState::kShown},
    TooltipCase{"HostWithANewline", StatusSnapshot{"123", "host\nmore", 51966, kAlex, false, {}, "", {}, {}},
        u"Not shown: no PS Vita connected\nPS Vita: connecting to host?more:51966", IconState::kNotShown}),
    [](const testing::TestParamInfo<TooltipCase>& info) { return std::string(info.param.name); });

TEST(TooltipLine, IsBothLinesOnOneForTheLog)
{
    const TrayText text = render_tray_text(snapshot(true, kAlex, "Some Game", "ABCD12345"));
    EXPECT_EQ(text.headline, "Shown in Discord: Some Game");
    EXPECT_EQ(text.detail, "Playing: Some Game (ABCD12345)");
    EXPECT_EQ(text.tooltipLine, "Shown in Discord: Some Game | Playing: Some Game (ABCD12345)");
    EXPECT_EQ(render_tray_text(snapshot(true, kAlex, "", "", "Discord says: no (1)")).tooltipLine,
              "Not shown: Discord says: no (1)");
}

// Each state has a drawing of its own at every size the trays ask for.
TEST(IconPixels, EachStateIsDrawnApartAtEverySize)
{
    for (int size : {16, 20, 22, 24, 32, 48, 64}) {
        const auto shown = draw_icon_pixels(size, IconState::kShown);
        const auto notShown = draw_icon_pixels(size, IconState::kNotShown);
        const auto paused = draw_icon_pixels(size, IconState::kPaused);
        ASSERT_EQ(shown.size(), static_cast<std::size_t>(size * size));
        EXPECT_NE(shown, notShown) << size;
        EXPECT_NE(paused, notShown) << size;
        EXPECT_NE(paused, shown) << size;
        // The same outline: only the colours say it.
        for (std::size_t i = 0; i < shown.size(); ++i)
            ASSERT_EQ(shown[i] >> 24, notShown[i] >> 24) << size << " at " << i;
    }
    EXPECT_TRUE(draw_icon_pixels(0, IconState::kShown).empty());
}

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
    EXPECT_EQ(text.headline, "Shown in Discord: LiveArea (the home screen)");
    EXPECT_EQ(text.lines.back(), "At LiveArea");

    testsupport::write_link_record([](LinkState& link) { link.hasRecord = true; });
    text = render_tray_text(take_status_snapshot("123", "192.168.0.5", 51966, {}));
    EXPECT_EQ(text.headline, "Shown in Discord: Some Game");
    EXPECT_EQ(text.lines.back(), "Playing: Some Game (ABCD12345)");
}

TEST(MnemonicSafe, DoublesEveryMark)
{
    EXPECT_EQ(mnemonic_safe("Playing: Tom & Jerry (PCSE00001)", '&'), "Playing: Tom && Jerry (PCSE00001)");
    EXPECT_EQ(mnemonic_safe("&&x&", '&'), "&&&&x&&");
    EXPECT_EQ(mnemonic_safe("no ampersand", '&'), "no ampersand");
    EXPECT_EQ(mnemonic_safe("Tom_&_Jerry__", '_'), "Tom__&__Jerry____");
}

} // namespace
