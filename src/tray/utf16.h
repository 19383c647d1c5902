#pragma once

// UTF-8 and UTF-16, as the program's texts and Windows' wide strings hold
// them. Pure, so both directions are tested on every platform.

#include <string>

// `utf8` as UTF-16. Each byte that does not belong to a well-formed
// sequence becomes U+FFFD.
std::u16string utf16_from_utf8(const std::string& utf8);

// `utf16` as UTF-8. A surrogate without its partner becomes U+FFFD.
std::string utf8_from_utf16(const std::u16string& utf16);
