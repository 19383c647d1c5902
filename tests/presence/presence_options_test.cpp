#include <gtest/gtest.h>

#include "presence/presence_options.h"

namespace {

struct OptionsCase {
    const char* name;
    std::string statusDisplay;
    std::string imageURL;
    std::int8_t expectedDisplay;
    std::string expectedURL;
    std::vector<std::string> expectedWarnings;
};

void PrintTo(const OptionsCase& c, std::ostream* os) { *os << c.name; }

class OptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, InterpretsTheKeys)
{
    Config config;
    config.statusDisplay = GetParam().statusDisplay;
    config.imageURL = GetParam().imageURL;
    std::vector<std::string> warnings;
    const PresenceOptions options = presence_options(config, warnings);
    EXPECT_EQ(options.statusDisplay, GetParam().expectedDisplay);
    EXPECT_EQ(options.imageURL, GetParam().expectedURL);
    EXPECT_EQ(warnings, GetParam().expectedWarnings);
}

const std::string kCovers = "https://img.example/{titleId}.png";
const std::string kNotHttps = "Warning: imageURL in orvantel.ini does not start with https://; "
                              "the image keys are used instead";

std::string unknown_display(const std::string& shown)
{
    return "Warning: statusDisplay \"" + shown + "\" in orvantel.ini is not name, state or details; it is left unset";
}

INSTANTIATE_TEST_SUITE_P(Keys, OptionsTest, testing::Values(
    OptionsCase{"NoneSet", "", "", DISCORD_STATUS_DISPLAY_UNSET, "", {}},
    OptionsCase{"Name", "name", "", DISCORD_STATUS_DISPLAY_NAME, "", {}},
    OptionsCase{"State", "state", "", DISCORD_STATUS_DISPLAY_STATE, "", {}},
    OptionsCase{"Details", "details", "", DISCORD_STATUS_DISPLAY_DETAILS, "", {}},
    OptionsCase{"ValuesIgnoreLetterCase", "StAtE", "", DISCORD_STATUS_DISPLAY_STATE, "", {}},
    OptionsCase{"UnknownValueWarnsAndStaysUnset", "status", "", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("status")}},
    OptionsCase{"NoPrefixMatching", "stat", "", DISCORD_STATUS_DISPLAY_UNSET, "", {unknown_display("stat")}},
    OptionsCase{"DuplicateKeyIsUnknownAndShownSafely", "state\nname", "", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("state?name")}},
    OptionsCase{"EscapeInValueIsShownSafely", "\x1b[2J", "", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("?[2J")}},
    OptionsCase{"UsableTemplateKept", "", kCovers, DISCORD_STATUS_DISPLAY_UNSET, kCovers, {}},
    OptionsCase{"UnusableTemplateWarnsAndIsDropped", "", "http://img.example/{titleId}.png",
                DISCORD_STATUS_DISPLAY_UNSET, "", {kNotHttps}},
    OptionsCase{"BothBadGiveOneLineEach", "big", "ftp://img.example/", DISCORD_STATUS_DISPLAY_UNSET, "",
                {unknown_display("big"), kNotHttps}}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

} // namespace
