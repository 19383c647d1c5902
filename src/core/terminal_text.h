#pragma once

#include <string>

// The visible stand-in for a control character in console text.
constexpr char kControlPlaceholder = '?';

// `text` with every byte sequence that a terminal would act on replaced by
// kControlPlaceholder: C0 controls (including newline and ESC), DEL, and C1
// controls in their UTF-8 form (C2 80..C2 9F). Everything else, valid UTF-8
// or not, passes unchanged. For text from the network or the config file.
std::string terminal_safe(const std::string& text);
