// The per-game sections of orvantel.ini: what each key sets, which sections
// count, and the one warning for each value that cannot be used.

#include <gtest/gtest.h>

#include "core/config.h"
#include "core/game_settings.h"
#include "support/process.h"

// Beside GameSettings, where gtest and std::pair look for them.
static bool operator==(const GameSettings& a, const GameSettings& b)
{
    return a.title == b.title && a.image == b.image && a.link == b.link && a.type == b.type && a.hide == b.hide;
}

static void PrintTo(const GameSettings& s, std::ostream* os)
{
    *os << "{title \"" << s.title << "\", image \"" << s.image << "\", link \"" << s.link << "\", type "
        << static_cast<int>(s.type) << ", hide " << s.hide << "}";
}

namespace {

GameSettings titled(const std::string& title)
{
    GameSettings settings;
    settings.title = title;
    return settings;
}

// The longest address a line of inih holds after "image=".
const std::string kUrl193 = "https://img.example/" + std::string(173, 'p');

struct SectionsCase {
    const char* name;
    std::string ini;
    GameSettingsMap expected;
};

void PrintTo(const SectionsCase& c, std::ostream* os) { *os << c.name; }

class SectionsTest : public testing::TestWithParam<SectionsCase> {};

TEST_P(SectionsTest, ReadsEachKeyOfTheSectionsNamedByATitleId)
{
    std::vector<ConfigWarning> warnings;
    EXPECT_EQ(read_game_settings(read_ini_text(GetParam().ini), warnings), GetParam().expected);
    EXPECT_EQ(warning_texts(warnings), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(IniTexts, SectionsTest, testing::Values(
    SectionsCase{"EveryKey",
        "[General]\nappID=1\n[PCSE00120]\ntitle=Persona 4 Golden\nimage=p4g\nlink=https://example.org/p4g\n"
        "type=watching\nhide=no\n",
        {{"pcse00120", {"Persona 4 Golden", "p4g", "https://example.org/p4g", ActivityType::Watching, false}}}},
    SectionsCase{"SectionKeysAndWordsInAnyLetterCase",
        "[pcse00120]\nTITLE=P4G\nType=Competing\nHIDE=Yes\n",
        {{"pcse00120", {"P4G", "", "", ActivityType::Competing, true}}}},
    SectionsCase{"HomebrewIdAndTheHomeScreen",
        "[VITASHELL]\ntype=listening\n[LiveArea]\ntitle=Home\n",
        {{"vitashell", {"", "", "", ActivityType::Listening, false}}, {"livearea", titled("Home")}}},
    SectionsCase{"ImageOnALineOf199Bytes", "[PCSE00120]\nimage=" + kUrl193 + "\n",
        {{"pcse00120", {"", kUrl193, "", ActivityType::Playing, false}}}},
    // inih merges a section written twice; so do letter cases of one id.
    SectionsCase{"OneGameInTwoSections", "[PCSE00120]\ntitle=P4G\n[General]\nappID=1\n[Pcse00120]\ntype=playing\n",
        {{"pcse00120", titled("P4G")}}},
    SectionsCase{"EmptyValuesAreNoValues", "[PCSE00120]\ntitle=\nimage=\ntype=\nhide=\n", {{"pcse00120", {}}}},
    SectionsCase{"InlineCommentEndsTheValue", "[PCSE00120]\ntitle=P4G ; the short name\n",
        {{"pcse00120", titled("P4G")}}},
    // Only a nine-character id (or livearea) is a game; other sections are
    // ignored as they always were, whatever their keys.
    SectionsCase{"OtherSectionsAreNoGames",
        "[General]\ntitle=x\n[Other]\ncolour=red\n[PCSE0012]\ntitle=x\n[ PCSE00120]\ntitle=x\n[PCSE-0120]\ntitle=x\n", {}}),
    [](const testing::TestParamInfo<SectionsCase>& info) { return std::string(info.param.name); });

struct RefusalCase {
    const char* name;
    std::string section; // the lines after [PCSE00120]
    GameSettings expected;
    std::vector<std::string> warnings;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class RefusalTest : public testing::TestWithParam<RefusalCase> {};

TEST_P(RefusalTest, WarnsOnceNamingSectionAndKeyAndLeavesTheKeyOut)
{
    std::vector<ConfigWarning> warnings{{"", "", 0, "Warning: before"}};
    const GameSettingsMap games = read_game_settings(read_ini_text("[PCSE00120]\n" + GetParam().section), warnings);
    EXPECT_EQ(game_settings_for(games, "PCSE00120"), GetParam().expected);
    std::vector<std::string> expected{"Warning: before"};
    expected.insert(expected.end(), GetParam().warnings.begin(), GetParam().warnings.end());
    EXPECT_EQ(warning_texts(warnings), expected);
}

const std::string kIn = " in [PCSE00120] of orvantel.ini ";
const std::string kNotAnImage = "is neither an asset key (at most 32 bytes of printable ASCII without blanks) nor an "
                                "https:// URL of at most 256 bytes of printable ASCII without blanks; it is not used";
const std::string kNotALink = "is not an https:// URL of at most 256 bytes of printable ASCII without blanks; it is "
                              "not used";

INSTANTIATE_TEST_SUITE_P(Values, RefusalTest, testing::Values(
    RefusalCase{"UnknownKeyOnceThoughTwice", "title=P4G\ncolour=red\nColour=blue\n", titled("P4G"),
        {"Warning: colour" + kIn
         + "is not a key of a game's section (title, image, link, type, hide, button1, button2); it is ignored"}},
    RefusalCase{"UnknownType", "type=walking\n", {},
        {"Warning: type \"walking\"" + kIn + "is not playing, listening, watching or competing; playing is used"}},
    RefusalCase{"StreamingIsNoTypeOverIpc", "type=streaming\n", {},
        {"Warning: type \"streaming\"" + kIn + "is not playing, listening, watching or competing; playing is used"}},
    RefusalCase{"HideIsYesOrNo", "hide=true\n", {},
        {"Warning: hide \"true\"" + kIn + "is not yes or no; the game is not hidden"}},
    RefusalCase{"ImageOverHttp", "image=http://img.example/p4g.png\n", {},
        {"Warning: image \"http://img.example/p4g.png\"" + kIn + kNotAnImage}},
    // inih cuts the line; what follows the cut, "=" and all, is no key of the section.
    RefusalCase{"ImageOnALongerLineIsNotUsed", "image=" + kUrl193 + "p?size=large\ntitle=P4G\n", titled("P4G"),
        {"Warning: image" + kIn + "is on a line longer than 199 bytes, the most that is read of one line; it is not "
         "used"}},
    RefusalCase{"AssetKeyOf33Bytes", "image=" + std::string(33, 'k') + "\n", {},
        {"Warning: image \"" + std::string(33, 'k') + "\"" + kIn + kNotAnImage}},
    RefusalCase{"AssetKeyWithABlank", "image=cover art\n", {}, {"Warning: image \"cover art\"" + kIn + kNotAnImage}},
    RefusalCase{"LinkOverHttp", "link=http://example.org/p4g\n", {},
        {"Warning: link \"http://example.org/p4g\"" + kIn + kNotALink}},
    RefusalCase{"LinkThatIsNoUrl", "link=example.org\n", {}, {"Warning: link \"example.org\"" + kIn + kNotALink}},
    RefusalCase{"LinkBeyondAscii", "link=https://example.org/caf\xC3\xA9\n", {},
        {"Warning: link \"https://example.org/caf\xC3\xA9\"" + kIn + kNotALink}},
    RefusalCase{"ControlBytesInTheWarningArePlaceholders", "type=\x1b[2J\n", {},
        {"Warning: type \"?[2J\"" + kIn + "is not playing, listening, watching or competing; playing is used"}},
    RefusalCase{"RepeatedKeyKeepsTheFirst", "title=P4G\ntitle=Persona\n", titled("P4G"),
        {"Warning: title" + kIn + "is given more than once; the first value is used"}},
    RefusalCase{"ContinuedValueKeepsItsFirstLine", "title=P4G\n  Golden\n", titled("P4G"),
        {"Warning: line 3 of orvantel.ini begins with blanks, so it continues title's value: remove them; the first "
         "line is used"}}),
    [](const testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

TEST(GameSettings, AreFoundByTitleIdInAnyLetterCaseAndDefaultWithoutASection)
{
    std::vector<ConfigWarning> warnings;
    const GameSettingsMap games = read_game_settings(read_ini_text("[PCSE00120]\ntitle=P4G\n"), warnings);
    EXPECT_EQ(game_settings_for(games, "PCSE00120"), titled("P4G"));
    EXPECT_EQ(game_settings_for(games, "pcse00120"), titled("P4G"));
    EXPECT_EQ(game_settings_for(games, "PCSE00121"), GameSettings{});
    EXPECT_EQ(game_settings_for(games, ""), GameSettings{});
}

// Through read_config: the sections and the global keys beside them, and
// the sections' warnings among the others.
TEST(GameSettings, ReadConfigReadsThemWithTheGlobalKeys)
{
    testsupport::TempDir dir;
    const auto config = read_config(dir.write_file("orvantel.ini",
        "[General]\nvitaIP=auto\nappID=1\nlinkURL=https://example.org/{titleId}\nsmallImage=vita\nsmallText=PS Vita\n"
        "[PCSE00120]\ntitle=P4G\ntype=running\n"));
    ASSERT_TRUE(config.has_value());
    EXPECT_EQ(config->linkURL, "https://example.org/{titleId}");
    EXPECT_EQ(config->smallImage, "vita");
    EXPECT_EQ(config->smallText, "PS Vita");
    EXPECT_EQ(game_settings_for(config->games, "PCSE00120"), titled("P4G"));
    EXPECT_EQ(warning_texts(config->warnings), std::vector<std::string>{
        "Warning: type \"running\"" + kIn + "is not playing, listening, watching or competing; playing is used"});
}

} // namespace
