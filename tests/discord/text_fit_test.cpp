// Fitting texts and image keys to what the Discord client accepts, and the
// JSON built from them.

#include <gtest/gtest.h>

#include "request_json.h"
#include "text_fit.h"

namespace {

using discord_ipc::fit_image_key;
using discord_ipc::fit_link_url;
using discord_ipc::fit_text;
using discord_ipc::valid_utf8;

const std::string kFffd = "\xEF\xBF\xBD";

TEST(TextFit, InvalidUtf8BecomesReplacementPerMaximalPart)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"a\xFF" "b", "a" + kFffd + "b"},
        {"\xC3(", kFffd + "("},                           // lead byte without its continuation
        {"\xE2\x82", kFffd},                              // cut at the end: one part
        {"\xE2\x82" "x", kFffd + "x"},
        {"\xC0\xAF", kFffd + kFffd},                      // overlong: both bytes invalid
        {"\xED\xA0\x80", kFffd + kFffd + kFffd},          // surrogate
        {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd}, // above U+10FFFF
        {"\xF0\x9F\x8E\xAE", "\xF0\x9F\x8E\xAE"},
        {std::string("a\0b", 3), std::string("a\0b", 3)}, // NUL is valid UTF-8; JSON escapes it
    };
    for (const auto& c : cases)
        EXPECT_EQ(valid_utf8(c.in), c.out) << c.in;
}

// A text cut at a byte limit before it came (the handheld's title field)
// ends without its half character, not with U+FFFD; a broken byte inside
// the text is still replaced.
TEST(TextFit, AHalfCharacterAtTheEndIsDropped)
{
    const struct {
        std::string in, out;
    } cases[] = {
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8", "\xE6\x97\xA5\xE6\x9C\xAC"},
        {"ab\xF0\x9F\x98", "ab"},
        {"ab\xC3", "ab"},
        {"ab\xFF", "ab" + kFffd},
        {"a\xE8" "b", "a" + kFffd + "b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_text(c.in), c.out) << c.in;
}

std::string repeat(const std::string& text, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// Lengths as the client counts them, in UTF-16 code units: a character
// beyond U+FFFF (an emoji) counts two, every other character one.
TEST(TextFit, TextsFitTwoTo128Utf16UnitsOnCharacterBoundaries)
{
    const std::string euro = "\xE2\x82\xAC", cjk = "\xE6\xBC\xA2", emoji = "\xF0\x9F\x8E\xAE";
    const struct {
        const char* name;
        std::string in, out;
    } cases[] = {
        {"empty stays empty", "", ""},
        {"one character padded", "x", "x "},
        {"one multi-byte character padded", euro, euro + " "},
        {"one emoji is two units already", emoji, emoji},
        {"two characters unchanged", "xy", "xy"},
        {"128 unchanged", std::string(128, 'a'), std::string(128, 'a')},
        {"200 cut to 128", std::string(200, 'a'), std::string(128, 'a')},
        {"multi-byte at the cut kept whole", "a" + repeat(euro, 127) + euro + "b", "a" + repeat(euro, 127)},
        {"128 CJK characters unchanged", repeat(cjk, 128), repeat(cjk, 128)},
        {"200 CJK characters cut to 128", repeat(cjk, 200), repeat(cjk, 128)},
        {"100 emoji cut to 64", repeat(emoji, 100), repeat(emoji, 64)},
        {"an emoji that would end at 129 is left out whole", repeat("a", 127) + emoji, repeat("a", 127)},
        {"an emoji that ends at 128 is kept", repeat("a", 126) + emoji + "b", repeat("a", 126) + emoji},
        {"mixed text", repeat("a" + cjk + emoji, 40), repeat("a" + cjk + emoji, 32)},
        {"invalid byte counts as one replacement", "\xFF", kFffd + " "},
    };
    for (const auto& c : cases) {
        const std::string fitted = fit_text(c.in);
        EXPECT_EQ(fitted, c.out) << c.name;
        EXPECT_LE(discord_ipc::utf16_length(fitted), discord_ipc::kMaxTextLength) << c.name;
    }
}

TEST(TextFit, ImageKeysTooLongForTheClientAreDropped)
{
    EXPECT_EQ(fit_image_key("abcd12345"), "abcd12345");
    EXPECT_EQ(fit_image_key(std::string(32, 'k')), std::string(32, 'k'));
    EXPECT_EQ(fit_image_key(std::string(33, 'k')), "");
    const std::string url = "https://example.com/" + std::string(100, 'p') + ".png";
    EXPECT_EQ(fit_image_key(url), url);
    const std::string longestUrl = "https://example.org/" + std::string(236, 'p');
    ASSERT_EQ(longestUrl.size(), 256u);
    EXPECT_EQ(fit_image_key(longestUrl), longestUrl);
    EXPECT_EQ(fit_image_key(longestUrl + "p"), "");
    EXPECT_EQ(fit_image_key("https://example.com/" + std::string(300, 'p')), "");
    EXPECT_EQ(fit_image_key("http://example.com/a-long-path-over-32-bytes.png"), "");
    // Repair can lengthen a key past the limit: 11 bad bytes become 33 bytes.
    EXPECT_EQ(fit_image_key(std::string(11, '\xFF')), "");
}

TEST(TextFit, LinksTheClientWouldRefuseAreDropped)
{
    const std::string longest = "https://example.org/" + std::string(236, 'p');
    ASSERT_EQ(longest.size(), DISCORD_MAX_LINK_URL_BYTES);
    const struct {
        std::string url;
        bool sent;
    } cases[] = {
        {"https://example.org/game", true},
        {"http://example.org/game", true},
        {longest, true},
        {longest + "p", false},
        {"ftp://example.org/", false},
        {"example.org/game", false},
        {"HTTPS://example.org/", false},
        {"https://", false},
        {"https://example.org/a b", false},
        {"https://example.org/\t", false},
        {"https://example.org/\x7F", false},
        {"https://example.org/caf\xC3\xA9", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fit_link_url(c.url), c.sent ? c.url : "") << c.url;
}

TEST(RequestJson, TypeAndLinksAreSentBesideTheirFieldsAndNothingForPlayingOrUnknownTypes)
{
    const struct {
        int type;
        const char* sent; // the member after "name", or nothing
    } cases[] = {
        {DISCORD_ACTIVITY_TYPE_PLAYING, ""},
        {DISCORD_ACTIVITY_TYPE_LISTENING, R"("type":2,)"},
        {DISCORD_ACTIVITY_TYPE_WATCHING, R"("type":3,)"},
        {DISCORD_ACTIVITY_TYPE_COMPETING, R"("type":5,)"},
        {1, ""}, // streaming: not over IPC
        {4, ""}, // custom status: not over IPC
        {-1, ""},
        {127, ""},
    };
    for (const auto& c : cases) {
        DiscordRichPresence given{};
        given.name = "Game";
        given.state = "Some Game";
        given.details = "Level 3";
        given.largeImageKey = "abcd12345";
        given.type = static_cast<int8_t>(c.type);
        given.stateUrl = "https://example.org/state";
        given.detailsUrl = "https://example.org/details";
        given.largeImageUrl = "https://example.org/large";
        given.smallImageUrl = "https://example.org/small";
        EXPECT_EQ(discord_ipc::set_activity_json(discord_ipc::copy_presence(given), 42, 7),
                  std::string(R"({"cmd":"SET_ACTIVITY","nonce":"7","args":{"pid":42,"activity":{"name":"Game",)") + c.sent
                      + R"("state":"Some Game","state_url":"https://example.org/state","details":"Level 3",)"
                        R"("details_url":"https://example.org/details","assets":{"large_image":"abcd12345",)"
                        R"("large_url":"https://example.org/large","small_url":"https://example.org/small"},)"
                        R"("instance":false}}})")
            << c.type;
    }
    // A link alone makes an assets group; a link the client would refuse does not.
    discord_ipc::Presence presence;
    presence.state = "Some Game";
    presence.smallImageUrl = "https://example.org/small";
    presence.largeImageUrl = "javascript:alert(1)";
    EXPECT_EQ(discord_ipc::set_activity_json(presence, 42, 8),
              R"({"cmd":"SET_ACTIVITY","nonce":"8","args":{"pid":42,"activity":{"state":"Some Game",)"
              R"("assets":{"small_url":"https://example.org/small"},"instance":false}}})");
    presence.smallImageUrl = "ftp://example.org/small";
    EXPECT_EQ(discord_ipc::set_activity_json(presence, 42, 9),
              R"({"cmd":"SET_ACTIVITY","nonce":"9","args":{"pid":42,"activity":{"state":"Some Game",)"
              R"("instance":false}}})");
}

TEST(RequestJson, EmptyMembersAndGroupsAreLeftOut)
{
    discord_ipc::Presence presence;
    presence.state = "Some Game";
    EXPECT_EQ(discord_ipc::set_activity_json(presence, 42, 7),
              R"({"cmd":"SET_ACTIVITY","nonce":"7","args":{"pid":42,"activity":{"state":"Some Game","instance":false}}})");
    presence.endTimestamp = 9;
    presence.smallImageText = "tip";
    presence.partySize = 1;
    presence.partyMax = 4;
    presence.joinSecret = "j";
    presence.instance = true;
    EXPECT_EQ(discord_ipc::set_activity_json(presence, 42, 8),
              R"({"cmd":"SET_ACTIVITY","nonce":"8","args":{"pid":42,"activity":{"state":"Some Game",)"
              R"("timestamps":{"end":9},"assets":{"small_text":"tip"},"party":{"size":[1,4]},)"
              R"("secrets":{"join":"j"},"instance":true}}})");
    presence.name = "x";
    EXPECT_EQ(discord_ipc::set_activity_json(presence, 42, 8),
              R"({"cmd":"SET_ACTIVITY","nonce":"8","args":{"pid":42,"activity":{"name":"x ","state":"Some Game",)"
              R"("timestamps":{"end":9},"assets":{"small_text":"tip"},"party":{"size":[1,4]},)"
              R"("secrets":{"join":"j"},"instance":true}}})");
    EXPECT_EQ(discord_ipc::set_activity_json(std::nullopt, 42, 9),
              R"({"cmd":"SET_ACTIVITY","nonce":"9","args":{"pid":42}})");
}

TEST(RequestJson, StatusDisplayIsSentAsDiscordsTypeAndUnsetOrUnknownValuesAsNothing)
{
    const struct {
        int statusDisplay;
        const char* sent; // the member after "details", or nothing
    } cases[] = {
        {DISCORD_STATUS_DISPLAY_UNSET, ""},
        {DISCORD_STATUS_DISPLAY_NAME, R"("status_display_type":0,)"},
        {DISCORD_STATUS_DISPLAY_STATE, R"("status_display_type":1,)"},
        {DISCORD_STATUS_DISPLAY_DETAILS, R"("status_display_type":2,)"},
        {4, ""},
        {-1, ""},
        {127, ""},
    };
    for (const auto& c : cases) {
        DiscordRichPresence given{};
        given.state = "Some Game";
        given.details = "Level 3";
        given.statusDisplay = static_cast<int8_t>(c.statusDisplay);
        const discord_ipc::Presence copied = discord_ipc::copy_presence(given);
        EXPECT_EQ(discord_ipc::set_activity_json(copied, 42, 7),
                  std::string(R"({"cmd":"SET_ACTIVITY","nonce":"7","args":{"pid":42,"activity":{"state":"Some Game",)"
                              R"("details":"Level 3",)")
                      + c.sent + R"("instance":false}}})")
            << c.statusDisplay;
        // An unknown value is the same presence as an unset one, so handing
        // one over after the other costs no rate slot.
        DiscordRichPresence unset = given;
        unset.statusDisplay = DISCORD_STATUS_DISPLAY_UNSET;
        EXPECT_EQ(copied == discord_ipc::copy_presence(unset), std::string(c.sent).empty()) << c.statusDisplay;
    }
}

TEST(RequestJson, ControlCharactersAreEscapedAndTheIdSentAsGiven)
{
    discord_ipc::Presence presence;
    presence.state = "a\nb\x1b";
    EXPECT_NE(discord_ipc::set_activity_json(presence, 1, 1).find(R"("state":"a\nb\u001B")"), std::string::npos);
    EXPECT_EQ(discord_ipc::handshake_json("NULL"), R"({"v":1,"client_id":"NULL"})");
    EXPECT_EQ(discord_ipc::handshake_json("12\"3"), R"({"v":1,"client_id":"12\"3"})");
}

} // namespace
