#include <gtest/gtest.h>

#include "base/utf16.h"

namespace {

struct Utf16Case {
    const char* name;
    std::string utf8;
    std::u16string utf16;
};

TEST(Utf16, ConvertsWellFormedTextBothWaysAndReplacesWhatIsNot)
{
    const Utf16Case roundTrips[] = {
        {"empty", "", u""},
        {"ascii", "Orvantel 1.0", u"Orvantel 1.0"},
        {"two bytes", "\xC3\xA9\xDF\xBF", u"\u00E9\u07FF"},
        {"three bytes", "\xE0\xA0\x80\xE3\x81\x82\xEF\xBF\xBF", u"\u0800\u3042\uFFFF"},
        {"four bytes", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", u"\U00010000\U0010FFFF"},
    };
    for (const auto& c : roundTrips) {
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.name;
    }

    const Utf16Case illFormedUtf8[] = {
        {"stray continuation", "a\x80z", u"a\uFFFDz"},
        {"cut short", "Caf\xC3", u"Caf\uFFFD"},
        // One U+FFFD for each maximal ill-formed part, as Unicode counts them.
        {"three-byte sequence cut short", "\xE3\x81z", u"\uFFFDz"},
        {"four-byte sequence cut short", "\xF0\x9F\x8E", u"\uFFFD"},
        {"overlong", "\xC0\xAF", u"\uFFFD\uFFFD"},
        {"surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"never a lead", "\xFF", u"\uFFFD"},
    };
    for (const auto& c : illFormedUtf8)
        EXPECT_EQ(utf16_from_utf8(c.utf8), c.utf16) << c.name;

    const Utf16Case loneSurrogates[] = {
        {"lone high", "a\xEF\xBF\xBDz", std::u16string{u'a', char16_t(0xD800), u'z'}},
        {"lone low", "\xEF\xBF\xBD", std::u16string{char16_t(0xDC00)}},
        {"high at the end", "x\xEF\xBF\xBD", std::u16string{u'x', char16_t(0xDBFF)}},
        {"swapped pair", "\xEF\xBF\xBD\xEF\xBF\xBD", std::u16string{char16_t(0xDC00), char16_t(0xD800)}},
    };
    for (const auto& c : loneSurrogates)
        EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.name;
}

} // namespace
