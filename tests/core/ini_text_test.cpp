#include <gtest/gtest.h>

#include <ini.h>

#include "core/ini_text.h"
#include "core/vita_address.h"

namespace {

using namespace std::string_literals;

struct Utf16Case {
    const char* name;
    std::string bytes;
    std::optional<std::string> expected;
};

TEST(Utf8FromUtf16, ConvertsMarkedTextAndReplacesWhatCannotBeConverted)
{
    const std::string replacement = "\xEF\xBF\xBD";
    const Utf16Case cases[] = {
        {"no mark", "[General]", std::nullopt},
        {"utf-8 mark", "\xEF\xBB\xBF[G]", std::nullopt},
        {"one byte", "\xFF", std::nullopt},
        {"mark alone", "\xFF\xFE", ""},
        {"little-endian", std::string("\xFF\xFE" "a\0\xE9\0\x42\x30", 8), "a\xC3\xA9\xE3\x81\x82"},
        {"big-endian", std::string("\xFE\xFF\0a\0\xE9\x30\x42", 8), "a\xC3\xA9\xE3\x81\x82"},
        {"surrogate pair", "\xFF\xFE\x3C\xD8\xAE\xDF", "\xF0\x9F\x8E\xAE"},
        {"high surrogate last", std::string("\xFF\xFE" "a\0\x3D\xD8", 6), "a" + replacement},
        {"high surrogate before a letter", std::string("\xFF\xFE\x3D\xD8" "a\0", 6), replacement + "a"},
        {"lone low surrogate", "\xFF\xFE\xAE\xDF", replacement},
        {"odd last byte", std::string("\xFF\xFE" "a\0b", 5), "a" + replacement},
    };
    for (const auto& c : cases)
        EXPECT_EQ(utf8_from_utf16(c.bytes), c.expected) << c.name;
}

struct AddressCase {
    const char* vitaIP;
    const char* host;
    const char* port;
};

TEST(VitaAddress, SplitsBracketsAndPortsOffAndLeavesTheRestAsWritten)
{
    const AddressCase cases[] = {
        {"192.168.0.5", "192.168.0.5", ""},
        {"vita.local", "vita.local", ""},
        {"192.168.0.5:51966", "192.168.0.5", "51966"},
        {"vita.local:1234", "vita.local", "1234"},
        {"[::1]", "::1", ""},
        {"[fe80::1%eth0]:51966", "fe80::1%eth0", "51966"},
        {"[::1]:8080", "::1", "8080"},
        {"::1", "::1", ""},
        {"fe80::2:51966", "fe80::2:51966", ""},
        {"NULL", "NULL", ""},
        // Not a host and a port: left for the lookup to refuse.
        {"192.168.0.5:", "192.168.0.5:", ""},
        {"192.168.0.5:port", "192.168.0.5:port", ""},
        {":51966", ":51966", ""},
        {"[::1", "[::1", ""},
        {"[]", "[]", ""},
        {"[::1]x", "[::1]x", ""},
        {"[::1]:", "[::1]:", ""},
    };
    for (const auto& c : cases) {
        const VitaAddress address = split_vita_address(c.vitaIP);
        EXPECT_EQ(address.host, c.host) << c.vitaIP;
        EXPECT_EQ(address.port, c.port) << c.vitaIP;
    }
}

struct SkippedCase {
    const char* name;
    std::string text;
    std::vector<int> numbers; // of the lines skipped
};

// The scan must skip exactly the lines inih skips: for text without cut
// lines inih's own first error line is the first one found.
TEST(SkippedLines, AreTheLinesInihSkips)
{
    const SkippedCase cases[] = {
        {"nothing wrong", "; c\n# c\n\n[General]\nvitaIP=auto\nappID : 5\n", {}},
        {"no separator", "[General]\nvitaIP 10.0.0.9\nappID=5\n", {2}},
        {"every one is found", "a\n[General]\nb\nc=1\nd\n", {1, 3, 5}},
        {"section without its bracket", "[General\nvitaIP=auto\n", {1}},
        {"bracket after an inline comment", "[General ;]\n", {1}},
        {"separator after an inline comment", "[General]\nvitaIP ; =auto\n", {2}},
        {"semicolon without a blank before it", "[General]\nvitaIP;x=auto\n", {}},
        {"indented line continues a value", "[General]\nvitaIP=auto\n  more\n\n; c\n  more\n", {}},
        {"indented line with no value above", "[General]\n  stray\n", {2}},
        {"a section header ends the value", "[General]\nvitaIP=auto\n[Other]\n  stray\n", {4}},
        {"a skipped line leaves the value open", "[General]\nvitaIP=auto\nbroken\n  more\n", {3}},
        {"an empty name leaves no value open", "[General]\n=x\n  y\n", {3}},
        {"byte order mark", "\xEF\xBB\xBF" "broken\r\n[General]\r\n", {1}},
        {"line ends of Windows", "[General]\r\nvitaIP\r\nappID=5\r\n", {2}},
        {"no line end at the end", "[General]\nbroken", {2}},
        {"a NUL ends the text", "[General]\nappID=5\0\nbroken\n"s, {}},
    };
    for (const SkippedCase& c : cases) {
        std::vector<int> numbers;
        for (const SkippedLine& line : read_ini_text(c.text).skippedLines)
            numbers.push_back(line.number);
        EXPECT_EQ(numbers, c.numbers) << c.name;
        const auto ignore = [](void*, const char*, const char*, const char*) { return 1; };
        EXPECT_EQ(ini_parse_string(c.text.c_str(), ignore, nullptr), c.numbers.empty() ? 0 : c.numbers.front())
            << c.name;
    }
}

TEST(SkippedLines, KeepTheTrimmedTextAndTellAnOpenSectionApart)
{
    const std::vector<SkippedLine> skipped = read_ini_text("[General]\n  vitaIP 10.0.0.9 \r\n[General\n").skippedLines;
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].text, "vitaIP 10.0.0.9");
    EXPECT_FALSE(skipped[0].section);
    EXPECT_EQ(skipped[1].text, "[General");
    EXPECT_TRUE(skipped[1].section);
}

// inih reads a long line in pieces; the rest of a cut line is its own piece
// (and may be skipped by inih), but the cut names the line, so only lines
// are reported, by their number in the file.
TEST(SkippedLines, CountLinesOfTheFileNotThePiecesInihReads)
{
    const std::string longComment = "; " + std::string(250, 'c');
    const std::string longBroken = std::string(250, 'b');
    const std::vector<SkippedLine> skipped =
        read_ini_text("[General]\n" + longComment + "\n" + longBroken + "\nbroken\n").skippedLines;
    ASSERT_EQ(skipped.size(), 2u);
    EXPECT_EQ(skipped[0].number, 3);
    EXPECT_EQ(skipped[0].text, std::string(199, 'b'));
    EXPECT_EQ(skipped[1].number, 4);
    EXPECT_EQ(skipped[1].text, "broken");
}

// What each line held, by its line of the file: a continuation is told
// apart from a repeat, and the pieces of a cut line from lines of their own.
TEST(IniText, TellsEachPairItsLineAndWhatKindOfLineItIs)
{
    const IniText ini = read_ini_text("[General]\nappID=1\n\n  more\nappID=2\n[Other]\nk=" + std::string(500, 'v')
                                      + "\nlast=x\n");
    ASSERT_EQ(ini.pairs.size(), 5u);
    const auto expect = [&](std::size_t at, const char* name, int line, bool continuation, bool cut, bool rest) {
        SCOPED_TRACE(at);
        EXPECT_EQ(ini.pairs[at].name, name);
        EXPECT_EQ(ini.pairs[at].line, line);
        EXPECT_EQ(ini.pairs[at].continuation, continuation);
        EXPECT_EQ(ini.pairs[at].cut, cut);
        EXPECT_EQ(ini.pairs[at].rest, rest);
    };
    expect(0, "appID", 2, false, false, false);
    expect(1, "appID", 4, true, false, false);
    expect(2, "appID", 5, false, false, false);
    expect(3, "k", 7, false, true, false);
    expect(4, "last", 8, false, false, false);
    EXPECT_EQ(ini.pairs[3].section, "Other");
    EXPECT_EQ(ini.pairs[3].value, std::string(197, 'v'));
    ASSERT_EQ(ini.sections.size(), 2u);
    EXPECT_EQ(ini.sections[1].name, "Other");
    EXPECT_EQ(ini.sections[1].line, 6);
    // Cut once, though its rest fills two pieces.
    ASSERT_EQ(ini.cutLines.size(), 1u);
    EXPECT_EQ(ini.cutLines[0].number, 7);
    EXPECT_EQ(ini.cutLines[0].key, "k");
    EXPECT_EQ(ini.cutLines[0].section, "Other");
    const IniValues values(ini.pairs);
    EXPECT_EQ(values.get_string("general", "APPID", "-"), "1\nmore\n2");
    EXPECT_EQ(values.get_integer("General", "appID", 7), 1);
    EXPECT_EQ(values.get_string("General", "missing", "-"), "-");
}

// inih's cut of a long line does not leave half a character at the end of
// the value read.
TEST(IniText, ACutValueLosesItsHalfCharacter)
{
    // "title=" and 64 kana are 198 bytes; the cut falls after the first byte of the 65th.
    std::string kana;
    for (int i = 0; i < 70; ++i)
        kana += "\xE3\x81\x82";
    const IniText ini = read_ini_text("[PCSE00120]\ntitle=" + kana + "\n");
    ASSERT_FALSE(ini.pairs.empty());
    EXPECT_TRUE(ini.pairs[0].cut);
    EXPECT_EQ(ini.pairs[0].value, kana.substr(0, 64 * 3));
}

// A stop asked for while a huge file is read ends the read before the next
// piece; what was read by then is kept.
TEST(IniText, AStopEndsTheReadBeforeTheNextPiece)
{
    const std::string text = "[General]\nappID=1\n; " + std::string(4 << 20, 'c') + "\nvitaIP=auto\n";
    int asked = 0;
    const IniText ini = read_ini_text(text, [&] { return ++asked == 10; });
    EXPECT_TRUE(ini.stopped);
    EXPECT_EQ(asked, 10);
    ASSERT_EQ(ini.pairs.size(), 1u);
    EXPECT_EQ(ini.pairs[0].name, "appID");
    EXPECT_FALSE(read_ini_text(text, [] { return false; }).stopped);
}

} // namespace
