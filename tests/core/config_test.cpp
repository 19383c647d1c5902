#include <gtest/gtest.h>

#include "core/config.h"
#include "support/process.h"

namespace {

using namespace std::string_literals;

struct ConfigCase {
    const char* name;
    std::string ini;
    Config expected;
};

Config values(std::string vitaIP, std::string appID, long updateTimer, long vitaTimeout)
{
    Config config;
    config.vitaIP = std::move(vitaIP);
    config.appID = std::move(appID);
    config.updateTimer = updateTimer;
    config.vitaTimeout = vitaTimeout;
    return config;
}

const Config kDefaults = values("NULL", "NULL", 5000, 5000);

void PrintTo(const ConfigCase& c, std::ostream* os) { *os << c.name; }

class ConfigTest : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigTest, ReadsTheFourValues)
{
    testsupport::TempDir dir;
    const auto config = read_config(dir.write_file("orvantel.ini", GetParam().ini));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->vitaIP, GetParam().expected.vitaIP);
    EXPECT_EQ(config->appID, GetParam().expected.appID);
    EXPECT_EQ(config->updateTimer, GetParam().expected.updateTimer);
    EXPECT_EQ(config->vitaTimeout, GetParam().expected.vitaTimeout);
}

const std::string kLongHost(250, 'h');

INSTANTIATE_TEST_SUITE_P(IniTexts, ConfigTest, testing::Values(
    ConfigCase{"Minimal",
        "[General]\nvitaIP=192.168.0.5\nappID=123\nupdateTimer=1000\nvitaTimeout=2000\n",
        values("192.168.0.5", "123", 1000, 2000)},
    ConfigCase{"EmptyFile", "", kDefaults},
    ConfigCase{"NoGeneralSection", "[Other]\nvitaIP=1.2.3.4\nappID=9\n", kDefaults},
    ConfigCase{"KeysInAnotherSectionIgnored",
        "[General]\nvitaIP=1.2.3.4\n[Other]\nappID=9\nupdateTimer=7\n",
        values("1.2.3.4", "NULL", 5000, 5000)},
    ConfigCase{"BlanksInsideBracketsNameAnotherSection", "[ General ]\nvitaIP=1.2.3.4\nappID=9\n", kDefaults},
    ConfigCase{"SectionAndKeysIgnoreCase", "[general]\nVITAIP=1.2.3.4\nappid=9\n", values("1.2.3.4", "9", 5000, 5000)},
    ConfigCase{"IndentedLineContinuesTheHost",
        "[General]\nvitaIP=1.2.3.4\n  appID=123\n",
        values("1.2.3.4\nappID=123", "NULL", 5000, 5000)},
    ConfigCase{"ContinuationSurvivesCommentAndBlankLines",
        "[General]\nvitaIP=1.2.3.4\n\n; note\n  more\n",
        values("1.2.3.4\nmore", "NULL", 5000, 5000)},
    ConfigCase{"DuplicateKeysJoinAndFirstNumberCounts",
        "[General]\nvitaIP=a\nvitaIP=b\nupdateTimer=100\nupdateTimer=200\n",
        values("a\nb", "NULL", 100, 5000)},
    ConfigCase{"HexOctalSignAndTrailingText",
        "[General]\nupdateTimer=0x200\nvitaTimeout=010\n", values("NULL", "NULL", 512, 8)},
    ConfigCase{"NegativeAndTrailingGarbage",
        "[General]\nupdateTimer=+250ms\nvitaTimeout=-5\n", values("NULL", "NULL", 250, -5)},
    // No pause at all would spin every loop against the handheld.
    ConfigCase{"NoPauseIsRaisedToTheShortest", "[General]\nupdateTimer=0\n", values("NULL", "NULL", 100, 5000)},
    ConfigCase{"NegativePauseIsRaisedToTheShortest",
        "[General]\nupdateTimer=-1\n", values("NULL", "NULL", 100, 5000)},
    ConfigCase{"PauseJustBelowTheShortestIsRaised",
        "[General]\nupdateTimer=99\n", values("NULL", "NULL", 100, 5000)},
    ConfigCase{"ShortestPauseStays", "[General]\nupdateTimer=100\n", values("NULL", "NULL", 100, 5000)},
    ConfigCase{"GarbageNumbersAndEmptyValuesTakeDefaults",
        "[General]\nvitaIP=\nappID=\nupdateTimer=soon\nvitaTimeout=\n", kDefaults},
    ConfigCase{"InlineCommentAfterBlankEndsValue",
        "[General]\nvitaIP=1.2.3.4 ; my vita\nappID=12#34\n", values("1.2.3.4", "12#34", 5000, 5000)},
    ConfigCase{"ColonSeparatorAndQuotesKept",
        "[General]\nvitaIP : \"1.2.3.4\"\n", values("\"1.2.3.4\"", "NULL", 5000, 5000)},
    ConfigCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[General]\nappID=77\n", values("NULL", "77", 5000, 5000)},
    ConfigCase{"SyntaxErrorDoesNotStopReading",
        "[General]\nvitaIP=1.2.3.4\nthis line is wrong\nappID=55\n", values("1.2.3.4", "55", 5000, 5000)},
    // The bytes read are parsed as one text, which ends at a NUL.
    ConfigCase{"NulByteEndsTheText",
        "[General]\nvitaIP=1.2.3.4\nappID=55\0\nupdateTimer=200\n"s, values("1.2.3.4", "55", 5000, 5000)},
    ConfigCase{"LongLineSplitIntoSeveral",
        "[General]\nvitaIP=" + kLongHost + "\nappID=5\n", values(std::string(192, 'h'), "5", 5000, 5000)}),
    [](const testing::TestParamInfo<ConfigCase>& info) { return std::string(info.param.name); });

struct PresenceKeysCase {
    const char* name;
    std::string ini;
    std::string statusDisplay;
    std::string imageURL;
};

void PrintTo(const PresenceKeysCase& c, std::ostream* os) { *os << c.name; }

class PresenceKeysTest : public testing::TestWithParam<PresenceKeysCase> {};

// The two optional keys follow the same reading rules as the four above;
// their values are taken as written and interpreted elsewhere.
TEST_P(PresenceKeysTest, ReadsTheOptionalPresenceKeys)
{
    testsupport::TempDir dir;
    const auto config = read_config(dir.write_file("orvantel.ini", GetParam().ini));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->statusDisplay, GetParam().statusDisplay);
    EXPECT_EQ(config->imageURL, GetParam().imageURL);
}

INSTANTIATE_TEST_SUITE_P(IniTexts, PresenceKeysTest, testing::Values(
    PresenceKeysCase{"NotSetStayEmpty", "[General]\nappID=1\n", "", ""},
    PresenceKeysCase{"Set",
        "[General]\nstatusDisplay=state\nimageURL=https://img.example/{titleId}.png\n",
        "state", "https://img.example/{titleId}.png"},
    PresenceKeysCase{"KeyNamesIgnoreCaseValuesKeepIt",
        "[GENERAL]\nSTATUSDISPLAY = State\nimageurl=https://img.example/{TITLEID}.png\n",
        "State", "https://img.example/{TITLEID}.png"},
    PresenceKeysCase{"OtherSectionIgnored", "[Other]\nstatusDisplay=state\nimageURL=https://a.example/\n", "", ""},
    PresenceKeysCase{"InlineCommentEndsTheValueHashStays",
        "[General]\nimageURL=https://img.example/a#{titleId} ; covers\nstatusDisplay=details;x\n",
        "details;x", "https://img.example/a#{titleId}"},
    PresenceKeysCase{"DuplicatesJoin", "[General]\nstatusDisplay=state\nstatusDisplay=name\n", "state\nname", ""},
    PresenceKeysCase{"EmptyValuesStayEmpty", "[General]\nstatusDisplay=\nimageURL=\n", "", ""}),
    [](const testing::TestParamInfo<PresenceKeysCase>& info) { return std::string(info.param.name); });

struct WarningCase {
    const char* name;
    std::string ini;
    std::string vitaIP;
    std::string imageURL;
    std::vector<std::string> warnings;
};

void PrintTo(const WarningCase& c, std::ostream* os) { *os << c.name; }

class ConfigWarningTest : public testing::TestWithParam<WarningCase> {};

TEST_P(ConfigWarningTest, WarnsOnceForWhatTheUserMustKnow)
{
    testsupport::TempDir dir;
    const auto config = read_config(dir.write_file("orvantel.ini", GetParam().ini));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->vitaIP, GetParam().vitaIP);
    EXPECT_EQ(config->imageURL, GetParam().imageURL);
    EXPECT_EQ(warning_texts(config->warnings), GetParam().warnings);
}

// imageURL= and a template that is one byte too long for inih's line of 199
// bytes: the rest, with the placeholder, would be read as a line of its own.
const std::string kCutUrl = "imageURL=https://img.example/" + std::string(199 - 29 - 9, 'p') + "/{titleId}";
// A line of exactly 199 bytes, then blanks that inih trims anyway.
const std::string kWholeUrl = "https://img.example/" + std::string(199 - 29 - 10, 'p') + "/{titleId}";

std::string cut_line(int number, const std::string& key, const std::string& outcome)
{
    return "Warning: line " + std::to_string(number) + " of orvantel.ini" + (key.empty() ? "" : " (" + key + ")")
        + " is longer than 199 bytes, the most that is read of one line; " + outcome;
}

const std::string kNoAppID =
    "Warning: appID in orvantel.ini is missing or empty; Discord shows no presence without an application id";
const std::string kNoVitaIP = "Warning: vitaIP in orvantel.ini is missing or empty; set vitaIP=auto to find the "
                              "handheld on the LAN, or write its address";

std::string skipped(int number, const std::string& text)
{
    return "Warning: line " + std::to_string(number) + " of orvantel.ini (" + text
        + ") is skipped: a setting needs = between its name and its value";
}

INSTANTIATE_TEST_SUITE_P(IniTexts, ConfigWarningTest, testing::Values(
    WarningCase{"NothingToSay", "[General]\nvitaIP=1.2.3.4\nappID=5\n", "1.2.3.4", "", {}},
    WarningCase{"CutImageUrlIsNotUsed", "[General]\nappID=5\n" + kCutUrl + "\n", "NULL", "",
                {kNoVitaIP, cut_line(3, "imageURL", "the image keys are used instead")}},
    WarningCase{"CutLinkUrlIsNotUsed", "[General]\nappID=5\nlinkURL " + kCutUrl.substr(8) + "\n", "NULL", "",
                {kNoVitaIP, cut_line(3, "linkURL", "no links are sent")}},
    // Only [General]'s imageURL is the template; a game's image is told once, by its section.
    WarningCase{"CutImageUrlOfAnotherSectionLeavesGeneralsAlone",
                "[General]\nappID=5\nimageURL=https://a.example/{titleId}\n[Other]\n" + kCutUrl + "\n", "NULL",
                "https://a.example/{titleId}", {kNoVitaIP, cut_line(5, "imageURL", "its value is cut there")}},
    WarningCase{"CutImageOfAGameIsToldOnce", "[General]\nappID=5\n[PCSE00120]\nimage=https://img.example/" + std::string(200, 'p') + "\n",
                "NULL", "",
                {kNoVitaIP, "Warning: image in [PCSE00120] of orvantel.ini is on a line longer than 199 bytes, the most "
                            "that is read of one line; it is not used"}},
    WarningCase{"CutImageUrlInAnyLetterCaseIsNotUsed", "[General]\nappID=5\nIMAGEURL" + kCutUrl.substr(8) + "\n",
                "NULL", "", {kNoVitaIP, cut_line(3, "IMAGEURL", "the image keys are used instead")}},
    WarningCase{"LineOfTheLimitIsWhole", "[General]\nappID=5\nimageURL=" + kWholeUrl + "   \r\n", "NULL", kWholeUrl,
                {kNoVitaIP}},
    WarningCase{"CutHostIsNamed", "[General]\nappID=5\nvitaIP=" + std::string(250, 'h') + "\n",
                std::string(192, 'h'), "", {cut_line(3, "vitaIP", "its value is cut there")}},
    WarningCase{"ByteOrderMarkIsNoPartOfTheKey", "\xEF\xBB\xBFvitaIP=" + std::string(250, 'h') + "\n[General]\nappID=5\n",
                "NULL", "", {kNoVitaIP, cut_line(1, "vitaIP", "its value is cut there")}},
    // The rest of the comment is a line that inih skips; the cut names it.
    WarningCase{"CutCommentHasNoKey", "[General]\nvitaIP=auto\nappID=5\n; " + std::string(250, 'c') + "\n", "auto", "",
                {cut_line(4, "", "the rest is read as a line of its own")}},
    WarningCase{"MissingAppID", "[General]\nvitaIP=1.2.3.4\n", "1.2.3.4", "", {kNoAppID}},
    WarningCase{"EmptyAppID", "[General]\nvitaIP=auto\nappID=\n", "auto", "", {kNoAppID}},
    WarningCase{"AppIDInAnotherSection", "[General]\nvitaIP=auto\n[Other]\nappID=5\n", "auto", "", {kNoAppID}},
    WarningCase{"MissingVitaIP", "[General]\nappID=5\n", "NULL", "", {kNoVitaIP}},
    WarningCase{"EmptyVitaIP", "[General]\nvitaIP=\nappID=5\n", "NULL", "", {kNoVitaIP}},
    WarningCase{"NoSectionAtAll", "", "NULL", "", {kNoVitaIP, kNoAppID}},
    WarningCase{"TheExamplesAppID", "[General]\nvitaIP=auto\nappID=123456789012345678\n", "auto", "",
                {"Warning: appID 123456789012345678 in orvantel.ini is the example's placeholder; write your Discord "
                 "application's id there"}},
    WarningCase{"NoPauseIsRaisedOnce", "[General]\nvitaIP=auto\nappID=5\nupdateTimer=0\n", "auto", "",
                {"Warning: updateTimer 0 in orvantel.ini is raised to 100 ms, the shortest pause between passes"}},
    WarningCase{"LineWithoutSeparatorIsNamed", "[General]\nappID=5\nvitaIP 10.0.0.9\n", "NULL", "",
                {kNoVitaIP, skipped(3, "vitaIP 10.0.0.9")}},
    WarningCase{"EverySkippedLineIsNamed", "[General]\nappID=5\nvitaIP=auto\nfirst\n  more\n\nsecond ; x=1\n", "auto\nmore", "",
                {skipped(4, "first"), skipped(7, "second ; x=1"),
                 "Warning: line 5 of orvantel.ini begins with blanks, so it continues vitaIP's value: remove them"}},
    WarningCase{"SectionWithoutItsBracket", "[General\nvitaIP=auto\nappID=5\n", "NULL", "",
                {kNoVitaIP, kNoAppID,
                 "Warning: line 1 of orvantel.ini ([General) is skipped: a section name needs its closing ]",
                 "Warning: line 2 of orvantel.ini: vitaIP comes before any section, so it is not read: write "
                 "[General] above it"}},
    WarningCase{"OtherSectionsAreNoSkippedLines", "[General]\nvitaIP=auto\nappID=5\n[Other]\nlinkURL=https://a.example/\n",
                "auto", "", {}},
    WarningCase{"SkippedLineIsShownWithoutControlBytes", "[General]\nvitaIP=auto\nappID=5\n\x1b[2J broken\n", "auto", "",
                {skipped(4, "?[2J broken")}},
    WarningCase{"NulByteIsNamedByItsLine", "[General]\nappID=5\0\nvitaIP=auto\n"s, "NULL", "",
                {"Warning: line 2 of orvantel.ini holds a NUL byte, and nothing after it is read; save the file as "
                 "UTF-8 text", kNoVitaIP}},
    WarningCase{"PortAfterTheHostIsFixed", "[General]\nvitaIP=192.168.0.5:1234\nappID=5\n", "192.168.0.5", "",
                {"Warning: vitaIP in orvantel.ini gives the port 1234; the handheld's port is fixed, so 51966 is used"}},
    WarningCase{"TheFixedPortToo", "[General]\nvitaIP=[::1]:51966\nappID=5\n", "::1", "",
                {"Warning: vitaIP in orvantel.ini gives the port 51966; the handheld's port is fixed, so 51966 is used"}},
    WarningCase{"BracketedIpv6IsTheAddress", "[General]\nvitaIP=[::1]\nappID=5\n", "::1", "", {}},
    // Four letters and five digits with a separator between: meant for a game.
    WarningCase{"SectionNearlyATitleId", "[General]\nvitaIP=auto\nappID=5\n[PCSE.00120]\ntitle=P4G\n", "auto", "",
                {"Warning: [PCSE.00120] on line 4 of orvantel.ini is not a title id (four letters and five digits, "
                 "such as PCSE00120), so its keys are ignored"}}),
    [](const testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// `utf8` (well-formed) as UTF-16 with its byte order mark.
std::string utf16_of(const std::string& utf8, bool littleEndian)
{
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    const auto put = [&](char32_t unit) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            point = point << 6 | (static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]) & 0x3F);
        i += static_cast<std::size_t>(length);
        if (point >= 0x10000) {
            put(0xD800 + ((point - 0x10000) >> 10));
            put(0xDC00 + ((point - 0x10000) & 0x3FF));
        } else {
            put(point);
        }
    }
    return out;
}

// Notepad's and PowerShell's UTF-16 files read as the same text in UTF-8
// would: every value, every warning.
TEST(ConfigFile, Utf16FileReadsLikeItsUtf8Twin)
{
    const std::string twin = "; Caf\xC3\xA9 \xF0\x9F\x8E\xAE\r\n[General]\r\nvitaIP = 192.168.0.5:51966\r\n"
                             "appID=\xE3\x81\x82\r\nupdateTimer=0x10\r\nvitaTimeout=250ms ; fast\r\n"
                             "statusDisplay=State\r\n  more\r\n" + kCutUrl + "\r\nbroken line\r\n";
    testsupport::TempDir dir;
    const auto expected = read_config(dir.write_file("utf8.ini", twin));
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(expected->vitaIP, "192.168.0.5");
    EXPECT_EQ(expected->statusDisplay, "State\nmore");
    for (const bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        const auto config = read_config(dir.write_file("utf16.ini", utf16_of(twin, littleEndian)));
        ASSERT_TRUE(config.has_value());
        EXPECT_EQ(config->vitaIP, expected->vitaIP);
        EXPECT_EQ(config->appID, expected->appID);
        EXPECT_EQ(config->updateTimer, expected->updateTimer);
        EXPECT_EQ(config->vitaTimeout, expected->vitaTimeout);
        EXPECT_EQ(config->statusDisplay, expected->statusDisplay);
        EXPECT_EQ(config->imageURL, expected->imageURL);
        EXPECT_EQ(warning_texts(config->warnings), warning_texts(expected->warnings));
    }
}

TEST(ConfigFile, ActivityNameAndHomeScreenAreReadAsWritten)
{
    testsupport::TempDir dir;
    const auto set = read_config(dir.write_file("orvantel.ini", "[General]\nactivityname=Game\nHomeScreen=hide\n"));
    ASSERT_TRUE(set.has_value());
    EXPECT_EQ(set->activityName, "Game");
    EXPECT_EQ(set->homeScreen, "hide");
    const auto unset = read_config(dir.write_file("orvantel.ini", "[General]\nappID=1\n"));
    ASSERT_TRUE(unset.has_value());
    EXPECT_EQ(unset->activityName, "");
    EXPECT_EQ(unset->homeScreen, "");
}

// The example users copy reads without a fault of its own; only its
// placeholder appID needs their value.
TEST(ConfigFile, ShippedExampleWarnsOnlyOfItsPlaceholderAppID)
{
    const auto config = read_config(EXAMPLE_INI_PATH);
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->vitaIP, "auto");
    EXPECT_EQ(config->appID, kExampleAppID);
    EXPECT_EQ(warning_texts(config->warnings), std::vector<std::string>{"Warning: appID 123456789012345678 in orvantel.ini is the "
                                                         "example's placeholder; write your Discord application's id there"});
}

// A cut badge address would name the same wrong picture for every game.
TEST(ConfigFile, CutSmallImageIsNotUsed)
{
    testsupport::TempDir dir;
    const auto config = read_config(dir.write_file(
        "orvantel.ini", "[General]\nvitaIP=auto\nappID=5\nsmallImage=https://img.example/" + std::string(200, 'p') + "\n"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->smallImage, "");
    EXPECT_EQ(warning_texts(config->warnings),
              std::vector<std::string>{"Warning: line 4 of orvantel.ini (smallImage) is longer than 199 bytes, the "
                                       "most that is read of one line; no small image is sent"});
}

// Older Notepad saves in the ANSI code page: on Windows the file is read in
// it, with a word that it was; elsewhere each line that is not UTF-8 is
// named, and the rest of the file is read as it is.
TEST(ConfigFile, TextThatIsNotUtf8IsReadInTheAnsiCodePageOrNamedByItsLine)
{
    testsupport::TempDir dir;
    const auto config = read_config(dir.write_file(
        "orvantel.ini", "[General]\nvitaIP=auto\nappID=5\nsmallText=Pok\xE9mon Caf\xE9 \x96 S\xFC\xDF\n"
                        "statusDisplay=state\n; \xA9 2027\n"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->statusDisplay, "state");
#ifdef _WIN32
    EXPECT_EQ(config->smallText, "Pok\xC3\xA9mon Caf\xC3\xA9 \xE2\x80\x93 S\xC3\xBC\xC3\x9F");
    EXPECT_EQ(warning_texts(config->warnings),
              std::vector<std::string>{"Warning: orvantel.ini is not UTF-8 text, so it is read in the ANSI code page "
                                       "(1252); save it as UTF-8 to keep every letter as written"});
#else
    EXPECT_EQ(config->smallText, "Pok\xE9mon Caf\xE9 \x96 S\xFC\xDF");
    EXPECT_EQ(warning_texts(config->warnings),
              std::vector<std::string>{"Warning: line 4 of orvantel.ini (and 1 more line) is not UTF-8 text, and what "
                                       "cannot be read shows as ?; save the file as UTF-8"});
#endif
}

TEST(ConfigFile, MissingFileIsReported)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(read_config(dir.path() + "/orvantel.ini").has_value());
}

} // namespace
