#include <gtest/gtest.h>

#include "core/config.h"
#include "support/process.h"

namespace {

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
        "[General]\nupdateTimer=0x10\nvitaTimeout=010\n", values("NULL", "NULL", 16, 8)},
    ConfigCase{"NegativeAndTrailingGarbage",
        "[General]\nupdateTimer=-5\nvitaTimeout=250ms\n", values("NULL", "NULL", -5, 250)},
    ConfigCase{"GarbageNumbersAndEmptyValuesTakeDefaults",
        "[General]\nvitaIP=\nappID=\nupdateTimer=soon\nvitaTimeout=\n", kDefaults},
    ConfigCase{"InlineCommentAfterBlankEndsValue",
        "[General]\nvitaIP=1.2.3.4 ; my vita\nappID=12#34\n", values("1.2.3.4", "12#34", 5000, 5000)},
    ConfigCase{"ColonSeparatorAndQuotesKept",
        "[General]\nvitaIP : \"1.2.3.4\"\n", values("\"1.2.3.4\"", "NULL", 5000, 5000)},
    ConfigCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBF[General]\nappID=77\n", values("NULL", "77", 5000, 5000)},
    ConfigCase{"SyntaxErrorDoesNotStopReading",
        "[General]\nvitaIP=1.2.3.4\nthis line is wrong\nappID=55\n", values("1.2.3.4", "55", 5000, 5000)},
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

TEST(ConfigFile, MissingFileIsReported)
{
    testsupport::TempDir dir;
    EXPECT_FALSE(read_config(dir.path() + "/orvantel.ini").has_value());
}

} // namespace
