#include "presence/image_url.h"

#include <algorithm>

#include "base/https_link.h"
#include "core/config.h"
#include "discord_rpc.h"
#include "presence/image_key.h"

namespace {

bool is_unreserved(unsigned char byte)
{
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
        || byte == '-' || byte == '.' || byte == '_' || byte == '~';
}

// `text` with every occurrence of `placeholder` replaced by `value`.
std::string replace_all(const std::string& text, const std::string& placeholder, const std::string& value)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = text.find(placeholder, from)) != std::string::npos; from = at + placeholder.size())
        out.append(text, from, at - from).append(value);
    return out.append(text, from, std::string::npos);
}

std::string expanded(const std::string& urlTemplate, const std::string& titleId)
{
    const std::string lower = replace_all(urlTemplate, "{titleId}", percent_encoded(image_key_for(titleId)));
    return replace_all(lower, "{TITLEID}", percent_encoded(titleId));
}

} // namespace

std::string percent_encoded(const std::string& bytes)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        if (is_unreserved(value)) {
            out += byte;
        } else {
            out += '%';
            out += kHex[value >> 4];
            out += kHex[value & 0x0F];
        }
    }
    return out;
}

std::string expand_url_template(const std::string& urlTemplate, const std::string& titleId)
{
    if (!starts_with_https(urlTemplate) || titleId.find_first_not_of('.') == std::string::npos)
        return {};
    std::string url = expanded(urlTemplate, titleId);
    if (url.size() > DISCORD_MAX_IMAGE_URL_BYTES)
        return {};
    return url;
}

namespace {

// Why the template of `key` can never give a usable URL; `instead` says what
// is done without it.
std::optional<std::string> template_problem(const char* key, const std::string& urlTemplate, const char* instead)
{
    const std::string start = std::string("Warning: ") + key + " in " + kConfigFileName;
    // Discord takes only printable ASCII in an address: control bytes and
    // anything beyond ASCII would be refused (and invalid UTF-8 would come
    // out of the library as U+FFFD, three bytes each).
    const auto notPrintable = [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value < 0x20 || value > 0x7E;
    };
    if (std::any_of(urlTemplate.begin(), urlTemplate.end(), notPrintable))
        return start + " holds a byte that is not printable ASCII; " + instead;
    if (!starts_with_https(urlTemplate))
        return start + " does not start with https://; " + instead;
    // The shortest URL the template can give is the one for an empty id.
    if (expanded(urlTemplate, "").size() > DISCORD_MAX_IMAGE_URL_BYTES)
        return start + " is longer than " + std::to_string(DISCORD_MAX_IMAGE_URL_BYTES) + " bytes; " + instead;
    return std::nullopt;
}

} // namespace

std::optional<std::string> image_url_template_problem(const std::string& urlTemplate)
{
    return template_problem("imageURL", urlTemplate, "the image keys are used instead");
}

std::optional<std::string> link_url_template_problem(const std::string& urlTemplate)
{
    // An image's address may hold a blank; Discord takes a link only without one.
    if (urlTemplate.find(' ') != std::string::npos)
        return std::string("Warning: linkURL in ") + kConfigFileName + " holds a blank; no links are sent";
    return template_problem("linkURL", urlTemplate, "no links are sent");
}

std::optional<std::string> button_link_template_problem(const std::string& key, const std::string& linkTemplate)
{
    const std::string name = "the link of " + key;
    if (linkTemplate.find(' ') != std::string::npos)
        return "Warning: " + name + " in " + kConfigFileName + " holds a blank; the button is not sent";
    return template_problem(name.c_str(), linkTemplate, "the button is not sent");
}
