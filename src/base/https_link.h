#pragma once

// The one scheme Discord takes in a picture's address, and the one the
// program writes for a link or a button.

#include <string_view>

constexpr std::string_view kHttpsScheme = "https://";

// Whether `text` starts with "https://", in that letter case.
inline bool starts_with_https(std::string_view text)
{
    return text.substr(0, kHttpsScheme.size()) == kHttpsScheme;
}
