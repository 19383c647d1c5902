#pragma once

#include <string>

// The visible stand-in for whatever may not reach the terminal as it is.
constexpr char kControlPlaceholder = '?';

// `text` as valid UTF-8 that a terminal shows but never acts on: each C0
// control (newline and ESC too), DEL, C1 control (U+0080..U+009F) and
// bidirectional control (U+061C, U+200E, U+200F, U+202A..U+202E,
// U+2066..U+2069, which would reorder the rest of a status line) becomes
// kControlPlaceholder, and so does each ill-formed part (a stray
// continuation byte, a sequence cut short, an overlong form, a surrogate,
// a code point beyond U+10FFFF, the bytes C0, C1 and F5..FF), one per
// maximal ill-formed part as Unicode counts them. Well-formed characters
// pass unchanged. For text from the network or the config file.
std::string terminal_safe(const std::string& text);
