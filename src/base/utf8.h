#pragma once

// UTF-8 as Unicode defines it well-formed: how one sequence is read, and how
// one code point is written. The program's texts are UTF-8 throughout;
// these are the one place that knows its rules.

#include <cstddef>
#include <string>
#include <string_view>

// U+FFFD, which stands for what cannot be read or converted.
constexpr char32_t kReplacementCharacter = 0xFFFD;

// What starts at one position of a text.
struct Utf8Sequence {
    std::size_t length; // bytes, at least 1
    bool wellFormed;
    char32_t code;      // the code point when well-formed
};

// The sequence at `at` (< text.size()): a well-formed one, or else its
// maximal ill-formed part as Unicode counts it (a stray continuation byte,
// a sequence cut short, an overlong form, a surrogate, a code point beyond
// U+10FFFF, the bytes C0, C1 and F5..FF), so that each such part is
// replaced once.
Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at);

// The length of `text` without a sequence cut short at its very end (the
// lead byte of a character and fewer continuation bytes than it needs), so
// that a text cut at a byte limit never ends in half a character.
std::size_t utf8_whole_length(std::string_view text);

// Appends `code` (at most U+10FFFF, no surrogate) to `out` as UTF-8.
void append_utf8(std::string& out, char32_t code);
