#include "platform/ansi_text.h"

// Text files here are UTF-8: no ANSI code page stands in for them.
std::optional<AnsiText> text_from_ansi_code_page(const std::string&)
{
    return std::nullopt;
}
