#include "core/terminal_text.h"

#include "base/utf8.h"

namespace {

// The C1 controls, U+0080..U+009F, which some terminals act on.
bool is_c1_control(char32_t code)
{
    return code >= 0x80 && code <= 0x9F;
}

// The bidirectional controls, which reorder the text around them.
bool is_bidi_control(char32_t code)
{
    return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E)
        || (code >= 0x2066 && code <= 0x2069);
}

} // namespace

std::string terminal_safe(const std::string& text)
{
    std::string safe;
    safe.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const Utf8Sequence sequence = utf8_sequence_at(text, i);
        const char32_t code = sequence.code;
        const bool shown = sequence.wellFormed && code >= 0x20 && code != 0x7F && !is_c1_control(code)
            && !is_bidi_control(code);
        if (shown)
            safe.append(text, i, sequence.length);
        else
            safe += kControlPlaceholder;
        i += sequence.length;
    }
    return safe;
}
