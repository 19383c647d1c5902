#include "platform/ansi_text.h"

#include <climits>

#include <windows.h>

#include "base/wide_text.h"

std::optional<AnsiText> text_from_ansi_code_page(const std::string& bytes)
{
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(INT_MAX))
        return std::nullopt;
    const int size = static_cast<int>(bytes.size());
    const int units = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (units <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    if (MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(), size, wide.data(), units) != units)
        return std::nullopt;
    return AnsiText{utf8_from_wide(wide), GetACP()};
}
