#include "text_fit.h"

#include <algorithm>
#include <initializer_list>

// The library builds apart from the program's sources, so it keeps its own
// small copies of two of their rules instead of linking them: the UTF-8
// reader of base/utf8.h and the "https://" test of base/https_link.h.

namespace discord_ipc {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

bool is_continuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF)
{
    return byte >= low && byte <= high;
}

// Length of the well-formed sequence starting at `at`, or the negated length
// of its maximal ill-formed prefix (at least 1).
long sequence_length(std::string_view text, std::size_t at)
{
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80)
        return 1;
    std::size_t needed = 0;
    unsigned char low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) low = 0xA0;        // no overlong forms
        if (lead == 0xED) high = 0x9F;       // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) low = 0x90;        // no overlong forms
        if (lead == 0xF4) high = 0x8F;       // nothing above U+10FFFF
    } else {
        return -1;
    }
    std::size_t length = 1;
    while (length <= needed) {
        if (at + length >= text.size())
            return -static_cast<long>(length);
        const auto byte = static_cast<unsigned char>(text[at + length]);
        if (length == 1 ? !is_continuation(byte, low, high) : !is_continuation(byte))
            return -static_cast<long>(length);
        ++length;
    }
    return static_cast<long>(length);
}

// The length of `text` without a sequence cut short at its very end: a
// lead byte and fewer continuation bytes than it needs.
std::size_t whole_length(std::string_view text)
{
    for (std::size_t back = 1; back <= 3 && back <= text.size(); ++back) {
        const std::size_t at = text.size() - back;
        const auto lead = static_cast<unsigned char>(text[at]);
        if (is_continuation(lead))
            continue;
        const long length = sequence_length(text, at);
        const bool leads = lead >= 0xC2 && lead <= 0xF4;
        return leads && length < 0 && at + static_cast<std::size_t>(-length) == text.size() ? at : text.size();
    }
    return text.size();
}

// What the UTF-8 byte `byte` adds to a UTF-16 length: a lead byte of four
// (a character beyond U+FFFF, a surrogate pair) two, other lead bytes one,
// continuation bytes nothing.
std::size_t utf16_units_of(unsigned char byte)
{
    if (is_continuation(byte))
        return 0;
    return byte >= 0xF0 ? 2 : 1;
}

} // namespace

std::string valid_utf8(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const long length = sequence_length(text, at);
        if (length > 0) {
            out.append(text.substr(at, static_cast<std::size_t>(length)));
            at += static_cast<std::size_t>(length);
        } else {
            out += kReplacement;
            at += static_cast<std::size_t>(-length);
        }
    }
    return out;
}

std::size_t utf16_length(std::string_view text)
{
    std::size_t units = 0;
    for (const char byte : text)
        units += utf16_units_of(static_cast<unsigned char>(byte));
    return units;
}

namespace {

// Cuts valid UTF-8 `text` to at most `maxUnits` UTF-16 code units; byte by
// byte, as only a character's first byte adds units, so the cut never falls
// inside one. Returns the units kept.
std::size_t cut_to_units(std::string& text, std::size_t maxUnits)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const std::size_t more = utf16_units_of(static_cast<unsigned char>(text[at]));
        if (units + more > maxUnits) {
            text.resize(at);
            break;
        }
        units += more;
    }
    return units;
}

} // namespace

std::string fit_text(std::string_view text)
{
    // A text cut at a byte limit before it came here (a field of fixed
    // size) ends without its half character, not with U+FFFD for it.
    std::string out = valid_utf8(text.substr(0, whole_length(text)));
    const std::size_t units = cut_to_units(out, kMaxTextLength);
    if (units > 0 && units < kMinTextLength)
        out += ' ';
    return out;
}

namespace {

constexpr std::string_view kHttps = "https://";

bool starts_with(std::string_view text, std::string_view prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

} // namespace

std::string fit_image_key(std::string_view key)
{
    std::string repaired = valid_utf8(key);
    const bool isUrl = starts_with(repaired, kHttps);
    if (repaired.size() > (isUrl ? kMaxImageUrlBytes : kMaxAssetKeyBytes))
        return {};
    return repaired;
}

namespace {

// `url` when it starts with one of `schemes`, has more after it (a scheme
// alone links nowhere), is printable ASCII without blanks and at most
// `maxBytes` long; else empty.
std::string usable_url(std::string_view url, std::initializer_list<std::string_view> schemes, std::size_t maxBytes)
{
    const bool schemed = std::any_of(schemes.begin(), schemes.end(), [&](std::string_view scheme) {
        return url.size() > scheme.size() && starts_with(url, scheme);
    });
    const bool printable = std::all_of(url.begin(), url.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value > 0x20 && value < 0x7F;
    });
    if (!schemed || !printable || url.size() > maxBytes)
        return {};
    return std::string(url);
}

} // namespace

std::string fit_link_url(std::string_view url)
{
    return usable_url(url, {"http://", kHttps}, kMaxLinkUrlBytes);
}

std::string fit_button_label(std::string_view label)
{
    std::string out = valid_utf8(label);
    cut_to_units(out, kMaxButtonLabelLength);
    return out;
}

std::string fit_button_url(std::string_view url)
{
    return usable_url(url, {kHttps}, kMaxButtonUrlBytes);
}

} // namespace discord_ipc
