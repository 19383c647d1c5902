#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/text_lines.h"

namespace {

TEST(TextLines, LineEndsOfEitherKindAndACutLastLine)
{
    EXPECT_EQ(text_lines("a\nb\r\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(text_lines(""), std::vector<std::string>{});
}

TEST(TextLines, FieldsAtEveryTabEmptyOnesIncluded)
{
    EXPECT_EQ(tab_fields("end\tPCSE00120\t1\t2\tP4G"), (std::vector<std::string>{"end", "PCSE00120", "1", "2", "P4G"}));
    EXPECT_EQ(tab_fields("\t"), (std::vector<std::string>{"", ""}));
    EXPECT_EQ(tab_fields(""), std::vector<std::string>{""});
}

TEST(TextLines, AWholeNumberFieldIsDigitsAlone)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> value;
    } cases[] = {
        {"0", 0},
        {"1767420000", 1767420000},
        {"9223372036854775807", INT64_MAX},
        {"9223372036854775808", std::nullopt},
        {"-1", std::nullopt},
        {"+1", std::nullopt},
        {" 1", std::nullopt},
        {"1 ", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& one : cases)
        EXPECT_EQ(whole_number_field(one.text), one.value) << one.text;
}

} // namespace
