#include "core/terminal_text.h"

namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The well-formed UTF-8 sequences, by their lead byte: how many
// continuation bytes follow and the range of the first of them (the others
// are always 80..BF). The narrowed first ranges are what rule out
// overlongs (E0, F0), surrogates (ED) and code points past U+10FFFF (F4).
struct LeadByte {
    int continuations; // -1: the byte can lead no sequence
    unsigned char low;
    unsigned char high;
};

LeadByte lead_byte(unsigned char byte)
{
    if (in_range(byte, 0xC2, 0xDF))
        return {1, 0x80, 0xBF};
    if (byte == 0xE0)
        return {2, 0xA0, 0xBF};
    if (byte == 0xED)
        return {2, 0x80, 0x9F};
    if (in_range(byte, 0xE1, 0xEF))
        return {2, 0x80, 0xBF};
    if (byte == 0xF0)
        return {3, 0x90, 0xBF};
    if (in_range(byte, 0xF1, 0xF3))
        return {3, 0x80, 0xBF};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F};
    return {-1, 0, 0};
}

// The well-formed sequence of `length` bytes at `at` is one of the
// bidirectional controls, which reorder the text around them: U+061C,
// U+200E, U+200F, U+202A..U+202E and U+2066..U+2069.
bool is_bidi_control(const std::string& text, std::size_t at, std::size_t length)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[at + k]); };
    if (length == 2)
        return byte(0) == 0xD8 && byte(1) == 0x9C;
    if (length != 3 || byte(0) != 0xE2)
        return false;
    if (byte(1) == 0x80)
        return byte(2) == 0x8E || byte(2) == 0x8F || in_range(byte(2), 0xAA, 0xAE);
    return byte(1) == 0x81 && in_range(byte(2), 0xA6, 0xA9);
}

} // namespace

std::string terminal_safe(const std::string& text)
{
    std::string safe;
    safe.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            safe += (byte < 0x20 || byte == 0x7F) ? kControlPlaceholder : text[i];
            ++i;
            continue;
        }
        const LeadByte lead = lead_byte(byte);
        // The lead byte and the continuation bytes that fit so far: on a
        // misfit they are one ill-formed part, and the misfit starts anew.
        std::size_t length = 1;
        bool wellFormed = lead.continuations > 0;
        for (int k = 1; wellFormed && k <= lead.continuations; ++k) {
            const std::size_t at = i + static_cast<std::size_t>(k);
            wellFormed = at < text.size()
                && in_range(static_cast<unsigned char>(text[at]), k == 1 ? lead.low : 0x80, k == 1 ? lead.high : 0xBF);
            if (wellFormed)
                ++length;
        }
        // Two-byte sequences C2 80..C2 9F are the C1 controls.
        const bool c1 = wellFormed && byte == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (wellFormed && !c1 && !is_bidi_control(text, i, length))
            safe.append(text, i, length);
        else
            safe += kControlPlaceholder;
        i += length;
    }
    return safe;
}
