#pragma once

// ASCII letter case, as names, keys and hexadecimal digits compare: only
// A..Z change, every other byte (UTF-8 included) stays as it is, whatever
// the C locale.

#include <string>
#include <string_view>

inline char ascii_lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string ascii_lower(std::string text)
{
    for (char& c : text)
        c = ascii_lower(c);
    return text;
}

// `a` and `b` are the same but for the case of ASCII letters.
inline bool ascii_iequal(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (ascii_lower(a[i]) != ascii_lower(b[i]))
            return false;
    return true;
}
