#pragma once

#include <cctype>
#include <string>

// `text` with every byte passed through the C locale's lower-casing: only
// ASCII letters change, every other byte (UTF-8 included) stays as it is.
inline std::string ascii_lower(std::string text)
{
    for (char& byte : text) {
        const auto value = static_cast<unsigned char>(byte);
        if (value < 0x80)
            byte = static_cast<char>(std::tolower(value));
    }
    return text;
}
