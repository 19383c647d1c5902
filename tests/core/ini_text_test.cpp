#include <gtest/gtest.h>

#include "core/ini_text.h"
#include "core/vita_address.h"

namespace {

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

} // namespace
