/*
 * Checks how an image URL template becomes a URL for one title id, and how a template is judged
 * before an id is known. Expansion runs through a table whose rows give a template, an id and the
 * expected URL, with an empty string for no URL. The template check returns a warning line or
 * nullopt, and the warning is compared as whole text. Both parts size their boundary inputs from
 * DISCORD_MAX_IMAGE_URL_BYTES.
 */
#include <gtest/gtest.h>

#include "discord_rpc.h"
#include "presence/image_url.h"

namespace {

struct ExpandCase {
    // Becomes the test's name suffix through the lambda after the table, so it must be unique
    // there and made of letters and digits.
    const char* name;
    std::string urlTemplate;
    std::string titleId;
    std::string expected; // empty: the image key is used instead
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in ExpandCase's namespace;
// without it a failing row would be printed as raw bytes.
void PrintTo(const ExpandCase& c, std::ostream* os) { *os << c.name; }

class ExpandTest : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandTest, GivesTheUrlOrNothing)
{
    EXPECT_EQ(expand_url_template(GetParam().urlTemplate, GetParam().titleId), GetParam().expected);
}

// 25 bytes long, and defined before kLongest because that initializer reads its size.
const std::string kCovers = "https://img.example/vita/";
// A template whose URL is exactly the longest accepted for a 9-byte id.
const std::string kLongest = kCovers + std::string(DISCORD_MAX_IMAGE_URL_BYTES - kCovers.size() - 1 - 9, 'p') + "/{titleId}";

// The id is lowercased before it is encoded: the id {TITLEID} gives %7Btitleid%7D for {titleId},
// its hex digits still uppercase. In the length cases the {titleId} placeholder has nine
// characters, like the id kLongest is sized for, so template and URL are equally long. A tenth id
// byte goes one over the limit; "ABCD1234 " goes two over, because its space becomes %20. Dots
// pass encoding unchanged, so the ids . and .. have to be refused outright or they would act as
// path segments.
INSTANTIATE_TEST_SUITE_P(Templates, ExpandTest, testing::Values(
    ExpandCase{"BothPlaceholders", kCovers + "{titleId}.png?id={TITLEID}", "ABCD12345",
               kCovers + "abcd12345.png?id=ABCD12345"},
    ExpandCase{"RepeatedPlaceholder", kCovers + "{titleId}/{titleId}.png", "PCSE00120",
               kCovers + "pcse00120/pcse00120.png"},
    ExpandCase{"NoPlaceholderIsOnePictureForAll", "https://img.example/vita.png", "ABCD12345",
               "https://img.example/vita.png"},
    ExpandCase{"UnreservedBytesStay", kCovers + "{TITLEID}", "Az09-._~", kCovers + "Az09-._~"},
    ExpandCase{"PathQueryAndFragmentBytesAreEncoded", kCovers + "{TITLEID}.png", "A/../B?x#y",
               kCovers + "A%2F..%2FB%3Fx%23y.png"},
    ExpandCase{"HostAndSchemeBytesAreEncoded", "https://{titleId}.img.example/", "evil.example:1@x",
               "https://evil.example%3A1%40x.img.example/"},
    ExpandCase{"PercentSpaceControlAndNonAsciiAreEncoded", kCovers + "{TITLEID}", "%41 \n\x7f\xC3\x89",
               kCovers + "%2541%20%0A%7F%C3%89"},
    ExpandCase{"PlaceholderInTheIdIsNotExpandedAgain", kCovers + "{titleId}/{TITLEID}", "{TITLEID}",
               kCovers + "%7Btitleid%7D/%7BTITLEID%7D"},
    ExpandCase{"LongestUrlIsUsed", kLongest, "ABCD12345", kCovers + std::string(kLongest.size() - kCovers.size() - 10, 'p') + "/abcd12345"},
    ExpandCase{"OneByteLongerIsNot", kLongest, "ABCD123456", ""},
    ExpandCase{"EncodingCountsTowardsTheLength", kLongest, "ABCD1234 ", ""},
    ExpandCase{"PlainHttpIsNotUsed", "http://img.example/{titleId}.png", "ABCD12345", ""},
    ExpandCase{"SchemeIsMatchedAsWritten", "HTTPS://img.example/{titleId}.png", "ABCD12345", ""},
    ExpandCase{"SchemeMustComeFromTheTemplate", "{TITLEID}//img.example/", "https:", ""},
    ExpandCase{"EmptyTemplate", "", "ABCD12345", ""},
    ExpandCase{"EmptyIdGivesNoUrl", kCovers + "{titleId}.png", "", ""},
    ExpandCase{"DotSegmentIdGivesNoUrl", kCovers + "{titleId}/cover.png", "..", ""},
    ExpandCase{"SingleDotIdGivesNoUrl", kCovers + "{titleId}/cover.png", ".", ""}),
    [](const testing::TestParamInfo<ExpandCase>& info) { return std::string(info.param.name); });

TEST(ImageUrlTemplate, ProblemOnlyForTemplatesThatCanNeverBeUsed)
{
    EXPECT_EQ(image_url_template_problem(kCovers + "{titleId}.png"), std::nullopt);
    EXPECT_EQ(image_url_template_problem(kLongest), std::nullopt);
    const std::string longest = kCovers + std::string(DISCORD_MAX_IMAGE_URL_BYTES - kCovers.size(), 'p');
    EXPECT_EQ(image_url_template_problem(longest), std::nullopt);
    // Placeholders add nothing to the length judged here: this literal text is exactly at the
    // limit and passes, while one more p fails below with or without a placeholder.
    EXPECT_EQ(image_url_template_problem(longest + "{titleId}{TITLEID}"), std::nullopt);

    const std::string notHttps = "Warning: imageURL in orvantel.ini does not start with https://; "
                                 "the image keys are used instead";
    EXPECT_EQ(image_url_template_problem("http://img.example/{titleId}.png"), notHttps);
    EXPECT_EQ(image_url_template_problem("img.example/{titleId}.png"), notHttps);
    EXPECT_EQ(image_url_template_problem("Https://img.example/{titleId}.png"), notHttps);

    const std::string tooLong = "Warning: imageURL in orvantel.ini is longer than 256 bytes; "
                                "the image keys are used instead";
    EXPECT_EQ(image_url_template_problem(longest + "p"), tooLong);
    EXPECT_EQ(image_url_template_problem(longest + "p{titleId}"), tooLong);

    // The library would turn each of these into U+FFFD, which makes the
    // short template below longer than Discord accepts.
    const std::string notAscii = "Warning: imageURL in orvantel.ini holds a byte that is not printable ASCII; "
                                 "the image keys are used instead";
    EXPECT_EQ(image_url_template_problem(kCovers + std::string(60, '\xFF') + "{titleId}"), notAscii);
    EXPECT_EQ(image_url_template_problem(kCovers + "caf\xC3\xA9/{titleId}"), notAscii);
    EXPECT_EQ(image_url_template_problem(kCovers + "a\tb/{titleId}"), notAscii);
    // 0x7F is one above the tilde, 0x7E, so this and the next check pin the upper end of the
    // accepted range.
    EXPECT_EQ(image_url_template_problem(kCovers + "\x7F{titleId}"), notAscii);
    // Both ends of printable ASCII are kept.
    EXPECT_EQ(image_url_template_problem(kCovers + " ~/{titleId}"), std::nullopt);
}

} // namespace
