#include "base/utf8.h"

namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}

// The well-formed sequences, by their lead byte: how many continuation
// bytes follow, the range of the first of them (the others are always
// 80..BF) and the bits the lead byte gives. The narrowed first ranges are
// what rule out overlongs (E0, F0), surrogates (ED) and code points past
// U+10FFFF (F4).
struct LeadByte {
    int continuations; // -1: the byte can lead no sequence
    unsigned char low;
    unsigned char high;
    unsigned char bits;
};

LeadByte lead_byte(unsigned char byte)
{
    if (in_range(byte, 0xC2, 0xDF))
        return {1, 0x80, 0xBF, 0x1F};
    if (byte == 0xE0)
        return {2, 0xA0, 0xBF, 0x0F};
    if (byte == 0xED)
        return {2, 0x80, 0x9F, 0x0F};
    if (in_range(byte, 0xE1, 0xEF))
        return {2, 0x80, 0xBF, 0x0F};
    if (byte == 0xF0)
        return {3, 0x90, 0xBF, 0x07};
    if (in_range(byte, 0xF1, 0xF3))
        return {3, 0x80, 0xBF, 0x07};
    if (byte == 0xF4)
        return {3, 0x80, 0x8F, 0x07};
    return {-1, 0, 0, 0};
}

} // namespace

Utf8Sequence utf8_sequence_at(std::string_view text, std::size_t at)
{
    const auto first = static_cast<unsigned char>(text[at]);
    if (first < 0x80)
        return {1, true, first};
    const LeadByte lead = lead_byte(first);
    if (lead.continuations < 0)
        return {1, false, 0};
    // The lead byte and the continuation bytes that fit so far: on a misfit
    // they are one ill-formed part, and the misfit starts anew.
    char32_t code = first & lead.bits;
    std::size_t length = 1;
    for (int k = 1; k <= lead.continuations; ++k, ++length) {
        if (at + length >= text.size())
            return {length, false, 0};
        const auto byte = static_cast<unsigned char>(text[at + length]);
        if (!in_range(byte, k == 1 ? lead.low : 0x80, k == 1 ? lead.high : 0xBF))
            return {length, false, 0};
        code = code << 6 | (byte & 0x3F);
    }
    return {length, true, code};
}

std::size_t utf8_whole_length(std::string_view text)
{
    // A sequence is at most four bytes: its lead byte is among the last three.
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const std::size_t at = text.size() - back;
        const auto byte = static_cast<unsigned char>(text[at]);
        if (byte >= 0x80 && byte < 0xC0)
            continue;
        const Utf8Sequence sequence = utf8_sequence_at(text, at);
        return !sequence.wellFormed && at + sequence.length == text.size() && lead_byte(byte).continuations > 0
            ? at
            : text.size();
    }
    return text.size();
}

void append_utf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}
