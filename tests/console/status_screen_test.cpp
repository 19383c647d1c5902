#include <gtest/gtest.h>

#include "core/terminal_text.h"
#include "console/status_screen.h"

namespace {

struct FrameCase {
    const char* name;
    StatusSnapshot snapshot;
    std::string expected;
};

const UserData kAlex{"alex", "987", "42"};
const UserData kNobody{};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class FrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(FrameTest, RendersExactText)
{
    EXPECT_EQ(render_frame(GetParam().snapshot), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Snapshots, FrameTest, testing::Values(
    FrameCase{"BothLinksUp",
        {"123", "192.168.0.5", 51966, kAlex, true, {"Some Game", "ABCD12345"}, "", {}, {}},
        "Discord ID: 123\nDiscord user: alex(#42) 987\nPS Vita: connected to 192.168.0.5:51966\n"
        "Playing: Some Game (ABCD12345)\n"},
    FrameCase{"NothingYet",
        {"NULL", "NULL", 51966, kNobody, false, {"", ""}, "", {}, {}},
        "Discord ID: NULL\nDiscord user: not connected\nPS Vita: connecting to NULL:51966\n"},
    FrameCase{"LinkDownHidesTheGame",
        {"123", "10.0.0.2", 51966, kAlex, false, {"Some Game", "ABCD12345"}, "", {}, {}},
        "Discord ID: 123\nDiscord user: alex(#42) 987\nPS Vita: connecting to 10.0.0.2:51966\n"},
    FrameCase{"ConnectedBeforeAnyRecord",
        {"123", "10.0.0.2", 51966, kNobody, true, {"", ""}, "", {}, {}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connected to 10.0.0.2:51966\nAt LiveArea\n"},
    FrameCase{"HomeScreenRecord",
        {"123", "10.0.0.2", 51966, kNobody, true, {"LiveArea", "livearea"}, "", {}, {}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connected to 10.0.0.2:51966\n"
        "Playing: LiveArea (livearea)\n"},
    FrameCase{"RenamedGameNamesTheHandheldsTitle",
        {"123", "10.0.0.2", 51966, kNobody, true, {"Some Game", "ABCD12345"}, "", {}, {},
         GameSettings{"Renamed \x1b[2J", "", "", ActivityType::Playing, false, {}}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connected to 10.0.0.2:51966\n"
        "Playing: Renamed ?[2J (renamed from Some Game, ABCD12345)\n"},
    FrameCase{"HiddenGameSaysSo",
        {"123", "10.0.0.2", 51966, kNobody, true, {"Some Game", "ABCD12345"}, "", {}, {},
         GameSettings{"Some Game", "", "", ActivityType::Playing, true, {}}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connected to 10.0.0.2:51966\n"
        "Playing: Some Game (ABCD12345) (hidden)\n"},
    FrameCase{"ControlBytesBecomePlaceholders",
        {"1\x1b[2J", "host\nmore", 51966, UserData{"a\x07li\x7f", "9\r", "\xC2\x9B" "1"}, true,
         {"Evil\x1b]0;pwned\x07 Game", "AB\tC"}, "", {}, {}},
        "Discord ID: 1?[2J\nDiscord user: a?li?(#?1) 9?\nPS Vita: connected to host?more:51966\n"
        "Playing: Evil?]0;pwned? Game (AB?C)\n"},
    // A right-to-left override in a title would show the rest of the line,
    // the title id included, reversed.
    FrameCase{"BidiOverrideInTitleBecomesPlaceholder",
        {"123", "10.0.0.2", 51966, kNobody, true, {"Game\xE2\x80\xAE" "21DCBA", "ABCD12"}, "", {}, {}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connected to 10.0.0.2:51966\n"
        "Playing: Game?21DCBA (ABCD12)\n"},
    FrameCase{"NoticeFollowsTheFourLines",
        {"abc", "10.0.0.2", 51966, kNobody, true, {"Some Game", "ABCD12345"}, "Discord says: Invalid Client ID (4000)", {}, {}},
        "Discord ID: abc\nDiscord user: not connected\nPS Vita: connected to 10.0.0.2:51966\n"
        "Playing: Some Game (ABCD12345)\nDiscord says: Invalid Client ID (4000)\n"},
    FrameCase{"NoticeWhileTheLinkIsDown",
        {"123", "10.0.0.2", 51966, kAlex, false, {"", ""}, "Discord: no desktop client found", {}, {}},
        "Discord ID: 123\nDiscord user: alex(#42) 987\nPS Vita: connecting to 10.0.0.2:51966\n"
        "Discord: no desktop client found\n"},
    FrameCase{"NoticeControlBytesBecomePlaceholders",
        {"123", "10.0.0.2", 51966, kNobody, false, {"", ""}, "Discord says: bad\n\x1b[31mred\xC2\x9B (4000)", {}, {}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connecting to 10.0.0.2:51966\n"
        "Discord says: bad??[31mred? (4000)\n"},
    FrameCase{"WarningsFollowEverythingElse",
        {"NULL", "10.0.0.2", 51966, kNobody, true, {"", ""}, "Discord: no desktop client found",
         {"Warning: first", "Warning: \x1b[2Jsecond"}, {}},
        "Discord ID: NULL\nDiscord user: not connected\nPS Vita: connected to 10.0.0.2:51966\nAt LiveArea\n"
        "Discord: no desktop client found\nWarning: first\nWarning: ?[2Jsecond\n"},
    FrameCase{"Ipv6AddressInBrackets",
        {"123", "fe80::1", 51966, kNobody, false, {"", ""}, "", {}, {}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connecting to [fe80::1]:51966\n"},
    FrameCase{"DiscoverySearchingNamesItsNetworks",
        {"123", "auto", 51966, kNobody, false, {"", ""}, "",
         {}, DiscoveryStatus{true, "", {"192.168.1.0/24", "10.1.0.0/22"}, {},
                         {"eth1: 10.0.0.0/8 is wider than /22; searching only 10.1.2.0/24"}}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: searching 192.168.1.0/24, 10.1.0.0/22\n"
        "eth1: 10.0.0.0/8 is wider than /22; searching only 10.1.2.0/24\n"},
    FrameCase{"DiscoveryWithoutANetwork",
        {"123", "auto", 51966, kNobody, false, {"", ""}, "", {}, DiscoveryStatus{true, "", {}, {}, {}}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: searching (no network to search)\n"},
    FrameCase{"DiscoveryFoundSeveralHandhelds",
        {"123", "10.0.0.7", 51966, kNobody, true, {"Some Game", "ABCD12345"}, "",
         {}, DiscoveryStatus{true, "10.0.0.7", {"10.0.0.0/24"}, {"10.0.0.7", "10.0.0.9"}, {}}},
        "Discord ID: 123\nDiscord user: not connected\nPS Vita: connected to 10.0.0.7:51966\n"
        "Playing: Some Game (ABCD12345)\n"
        "Several PS Vitas answered: 10.0.0.7, 10.0.0.9; to pick one, set vitaIP=<address> in orvantel.ini\n"}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.name); });

struct SafeCase {
    const char* name;
    std::string in;
    std::string out;
};

TEST(TerminalSafe, KeepsWellFormedTextAndReplacesControlsAndIllFormedParts)
{
    const SafeCase cases[] = {
        {"plain", "plain text", "plain text"},
        {"nul", std::string("a\0b", 3), "a?b"},
        {"c0 and del around the printable edges", "\x1f\x20\x7e\x7f", "? ~?"},
        {"c1 controls", "\xC2\x80\xC2\x9F", "??"},
        {"no-break space and e-acute", "\xC2\xA0\xC3\xA9", "\xC2\xA0\xC3\xA9"},
        {"three bytes", "\xE3\x81\x82", "\xE3\x81\x82"},
        {"four bytes, highest code point", "\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF", "\xF0\x9F\x8E\xAE\xF4\x8F\xBF\xBF"},
        {"highest bmp and first after surrogates", "\xEF\xBF\xBF\xEE\x80\x80", "\xEF\xBF\xBF\xEE\x80\x80"},
        // A handheld title that would be CSI and a C1 control on an 8-bit terminal.
        {"lone continuation bytes", "\x47\x9b\x32\x4a\x85\x78", "G?2J?x"},
        {"title cut mid-character", "Caf\xC3", "Caf?"},
        {"truncated three-byte sequence is one part", "\xE3\x81" "x", "?x"},
        {"truncated four-byte sequence is one part", "\xF0\x9F\x8E", "?"},
        {"lead followed by ascii", "\xC3" "A", "?A"},
        {"lead followed by lead", "\xC3\xC3\xA9", "?\xC3\xA9"},
        {"overlong two-byte", "\xC0\xAF\xC1\xBF", "????"},
        {"overlong three-byte", "\xE0\x80\xAF", "???"},
        {"overlong four-byte", "\xF0\x8F\xBF\xBF", "????"},
        {"surrogate", "\xED\xA0\x80", "???"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", "????"},
        {"never a lead byte", "\xF5\x80\xFE\xFF", "????"},
        {"0xFF in a config value", "12\xFF" "3", "12?3"},
        // Bidirectional controls would reorder the rest of the line.
        {"arabic letter mark", "a\xD8\x9C" "b", "a?b"},
        {"left-to-right and right-to-left marks", "\xE2\x80\x8E\xE2\x80\x8F", "??"},
        {"embeddings, overrides and pop", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD\xE2\x80\xAE", "?????"},
        {"isolates and pop", "\xE2\x81\xA6\xE2\x81\xA7\xE2\x81\xA8\xE2\x81\xA9", "????"},
        {"neighbours of the controls stay", "\xD8\x9B\xD8\x9D\xE2\x80\x8D\xE2\x80\x90\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
         "\xD8\x9B\xD8\x9D\xE2\x80\x8D\xE2\x80\x90\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
        {"hebrew and arabic letters stay", "\xD7\x90\xD8\xA7", "\xD7\x90\xD8\xA7"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(terminal_safe(c.in), c.out) << c.name << ": " << testing::PrintToString(c.in);
}

} // namespace
