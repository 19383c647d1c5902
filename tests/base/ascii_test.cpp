#include <gtest/gtest.h>

#include "base/ascii.h"

namespace {

// Title ids, hardware addresses and keys: only A..Z change, so a UTF-8
// character (whose bytes a Latin-1 tolower would change) stays whole.
TEST(Ascii, ChangesOnlyTheAsciiLetters)
{
    EXPECT_EQ(ascii_lower("PCSE00001 AB:CD:EF"), "pcse00001 ab:cd:ef");
    EXPECT_EQ(ascii_lower("\xC3\x80" "B@[`{\xC3\xA9"), "\xC3\x80" "b@[`{\xC3\xA9");
    EXPECT_TRUE(ascii_iequal("imageURL", "IMAGEurl"));
    EXPECT_TRUE(ascii_iequal("", ""));
    EXPECT_FALSE(ascii_iequal("auto", "auto "));
    EXPECT_FALSE(ascii_iequal("\xC3\x80", "\xC3\xA0")); // À and à
}

} // namespace
