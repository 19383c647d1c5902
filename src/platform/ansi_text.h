#pragma once

// Text in the system's ANSI code page, as older Windows editors (Notepad
// before Windows 10 1903) save it by default (ansi_text_posix.cpp,
// ansi_text_win.cpp).

#include <optional>
#include <string>

struct AnsiText {
    std::string utf8;     // the text, converted
    unsigned codePage;    // the code page it was read in, such as 1252
};

// `bytes` read in the ANSI code page, as UTF-8; nothing where the system
// has no such code page (Linux, where text is UTF-8) or the bytes are no
// text in it.
std::optional<AnsiText> text_from_ansi_code_page(const std::string& bytes);
