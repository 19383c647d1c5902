#pragma once

// UTF-8 and UTF-16, as the program's texts and Windows' wide strings (and
// files that Windows editors write in UTF-16) hold them. Pure, so both
// directions are tested on every platform.

#include <string>
#include <string_view>

// `utf8` as UTF-16. Each maximal ill-formed part (utf8.h) becomes U+FFFD.
std::u16string utf16_from_utf8(std::string_view utf8);

// `utf16` as UTF-8. A surrogate without its partner becomes U+FFFD.
std::string utf8_from_utf16(std::u16string_view utf16);
