#include "activity_check.h"

#include <cstring>

namespace {

using rapidjson::Value;

constexpr std::size_t kMinText = 2;
constexpr std::size_t kMaxText = 128;
constexpr std::size_t kMaxAssetKey = 32;
constexpr std::size_t kMaxUrlBytes = 256;
constexpr std::size_t kMaxLinkBytes = 256;
constexpr std::size_t kMaxButtons = 2;
constexpr std::size_t kMaxButtonLabel = 32;
constexpr std::size_t kMaxButtonUrlBytes = 512;

std::string quoted(const std::string& name)
{
    return "\"" + name + "\"";
}

// The client's nesting: child "outer" fails because [inner].
std::string child_fails(const std::string& name, const std::string& inner)
{
    return "child " + quoted(name) + " fails because [" + inner + "]";
}

std::string text_of(const Value& value)
{
    return std::string(value.GetString(), value.GetStringLength());
}

std::optional<std::string> check_text(const std::string& name, const Value& value)
{
    if (!value.IsString())
        return child_fails(name, quoted(name) + " must be a string");
    const std::size_t length = utf16_length(text_of(value));
    if (length < kMinText)
        return child_fails(name, quoted(name) + " length must be at least 2 characters long");
    if (length > kMaxText)
        return child_fails(name, quoted(name) + " length must be less than or equal to 128 characters long");
    return std::nullopt;
}

std::optional<std::string> check_image(const std::string& name, const Value& value)
{
    if (!value.IsString())
        return child_fails(name, quoted(name) + " must be a string");
    const std::string image = text_of(value);
    if (image.rfind("https://", 0) == 0) {
        if (image.size() > kMaxUrlBytes)
            return child_fails(name, quoted(name) + " length must be less than or equal to 256 characters long");
    } else if (image.empty() || utf16_length(image) > kMaxAssetKey) {
        return child_fails(name, quoted(name) + " length must be less than or equal to 32 characters long");
    }
    return std::nullopt;
}

// A link opened on a click: an http or https URL, printable ASCII without
// blanks, as a URI is written.
std::optional<std::string> check_link(const std::string& name, const Value& value)
{
    if (!value.IsString())
        return child_fails(name, quoted(name) + " must be a string");
    const std::string url = text_of(value);
    const std::size_t scheme = url.rfind("https://", 0) == 0 ? 8 : url.rfind("http://", 0) == 0 ? 7 : 0;
    bool printable = true;
    for (const char byte : url)
        printable = printable && static_cast<unsigned char>(byte) > 0x20 && static_cast<unsigned char>(byte) < 0x7F;
    if (scheme == 0 || url.size() == scheme || !printable)
        return child_fails(name, quoted(name) + " must be a valid uri with a scheme matching the http|https pattern");
    if (url.size() > kMaxLinkBytes)
        return child_fails(name, quoted(name) + " length must be less than or equal to 256 characters long");
    return std::nullopt;
}

std::optional<std::string> check_plain_string(const std::string& name, const Value& value)
{
    if (!value.IsString() || value.GetStringLength() == 0)
        return child_fails(name, quoted(name) + " must be a non-empty string");
    return std::nullopt;
}

std::optional<std::string> check_timestamp(const std::string& name, const Value& value)
{
    if (!value.IsInt64() || value.GetInt64() < 0)
        return child_fails(name, quoted(name) + " must be a positive integer");
    return std::nullopt;
}

using Check = std::optional<std::string> (*)(const std::string&, const Value&);
struct Member {
    const char* name;
    Check check;
};

// Checks the object `value` named `name` member by member; unknown members
// are refused.
template <std::size_t N>
std::optional<std::string> check_object(const std::string& name, const Value& value, const Member (&members)[N])
{
    if (!value.IsObject())
        return child_fails(name, quoted(name) + " must be an object");
    for (const auto& entry : value.GetObject()) {
        const std::string key = text_of(entry.name);
        const Member* known = nullptr;
        for (const Member& member : members)
            if (key == member.name)
                known = &member;
        if (!known)
            return child_fails(name, quoted(key) + " is not allowed");
        if (auto error = known->check(key, entry.value))
            return child_fails(name, *error);
    }
    return std::nullopt;
}

std::optional<std::string> check_timestamps(const std::string& name, const Value& value)
{
    static const Member members[] = {{"start", check_timestamp}, {"end", check_timestamp}};
    return check_object(name, value, members);
}

std::optional<std::string> check_assets(const std::string& name, const Value& value)
{
    static const Member members[] = {{"large_image", check_image}, {"large_text", check_text},
                                     {"large_url", check_link},    {"small_image", check_image},
                                     {"small_text", check_text},   {"small_url", check_link}};
    return check_object(name, value, members);
}

std::optional<std::string> check_party_size(const std::string& name, const Value& value)
{
    if (!value.IsArray() || value.Size() != 2 || !value[0].IsInt() || !value[1].IsInt() || value[0].GetInt() < 1
        || value[1].GetInt() < value[0].GetInt())
        return child_fails(name, quoted(name) + " must be [current, max] with 1 <= current <= max");
    return std::nullopt;
}

std::optional<std::string> check_party(const std::string& name, const Value& value)
{
    static const Member members[] = {{"id", check_plain_string}, {"size", check_party_size}};
    return check_object(name, value, members);
}

std::optional<std::string> check_secrets(const std::string& name, const Value& value)
{
    static const Member members[] = {
        {"match", check_plain_string}, {"join", check_plain_string}, {"spectate", check_plain_string}};
    return check_object(name, value, members);
}

// Which text the member list shows: 0 the application's name, 1 the state,
// 2 the details.
std::optional<std::string> check_status_display(const std::string& name, const Value& value)
{
    if (!value.IsInt() || value.GetInt() < 0 || value.GetInt() > 2)
        return child_fails(name, quoted(name) + " must be one of [0, 1, 2]");
    return std::nullopt;
}

// The activity types SET_ACTIVITY takes: Playing, Listening, Watching and
// Competing (Streaming and Custom are refused over IPC).
std::optional<std::string> check_activity_type(const std::string& name, const Value& value)
{
    if (!value.IsInt() || (value.GetInt() != 0 && value.GetInt() != 2 && value.GetInt() != 3 && value.GetInt() != 5))
        return child_fails(name, quoted(name) + " must be one of [0, 2, 3, 5]");
    return std::nullopt;
}

std::optional<std::string> check_instance(const std::string& name, const Value& value)
{
    if (!value.IsBool())
        return child_fails(name, quoted(name) + " must be a boolean");
    return std::nullopt;
}

std::optional<std::string> check_button_label(const std::string& name, const Value& value)
{
    if (!value.IsString())
        return child_fails(name, quoted(name) + " must be a string");
    const std::size_t length = utf16_length(text_of(value));
    if (length < 1)
        return child_fails(name, quoted(name) + " is not allowed to be empty");
    if (length > kMaxButtonLabel)
        return child_fails(name, quoted(name) + " length must be less than or equal to 32 characters long");
    return std::nullopt;
}

// A button's link: https only, printable ASCII without blanks.
std::optional<std::string> check_button_url(const std::string& name, const Value& value)
{
    if (!value.IsString())
        return child_fails(name, quoted(name) + " must be a string");
    const std::string url = text_of(value);
    bool printable = true;
    for (const char byte : url)
        printable = printable && static_cast<unsigned char>(byte) > 0x20 && static_cast<unsigned char>(byte) < 0x7F;
    if (url.rfind("https://", 0) != 0 || url.size() == 8 || !printable)
        return child_fails(name, quoted(name) + " must be a valid uri with a scheme matching the https pattern");
    if (url.size() > kMaxButtonUrlBytes)
        return child_fails(name, quoted(name) + " length must be less than or equal to 512 characters long");
    return std::nullopt;
}

std::optional<std::string> check_button(const std::string& name, const Value& value)
{
    static const Member members[] = {{"label", check_button_label}, {"url", check_button_url}};
    if (auto error = check_object(name, value, members))
        return error;
    for (const char* required : {"label", "url"})
        if (!value.HasMember(required))
            return child_fails(name, child_fails(required, quoted(required) + " is required"));
    return std::nullopt;
}

std::optional<std::string> check_buttons(const std::string& name, const Value& value)
{
    if (!value.IsArray() || value.Empty())
        return child_fails(name, quoted(name) + " must be a non-empty array");
    if (value.Size() > kMaxButtons)
        return child_fails(name, quoted(name) + " must contain less than or equal to 2 items");
    for (rapidjson::SizeType i = 0; i < value.Size(); ++i)
        if (auto error = check_button(std::to_string(i), value[i]))
            return child_fails(name, *error);
    return std::nullopt;
}

std::optional<std::string> check_activity(const std::string& name, const Value& value)
{
    static const Member members[] = {{"name", check_text},
                                     {"type", check_activity_type},
                                     {"state", check_text},
                                     {"state_url", check_link},
                                     {"details", check_text},
                                     {"details_url", check_link},
                                     {"status_display_type", check_status_display},
                                     {"timestamps", check_timestamps},
                                     {"assets", check_assets},
                                     {"party", check_party},
                                     {"secrets", check_secrets},
                                     {"buttons", check_buttons},
                                     {"instance", check_instance}};
    return check_object(name, value, members);
}

} // namespace

std::size_t utf16_length(const std::string& text)
{
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        units += bytes == 4 ? 2 : 1; // beyond U+FFFF: a surrogate pair
        at += bytes;
    }
    return units;
}

std::optional<std::string> activity_error(const Value& args)
{
    if (!args.IsObject())
        return std::string("\"args\" must be an object");
    const auto pid = args.FindMember("pid");
    if (pid == args.MemberEnd())
        return child_fails("pid", "\"pid\" is required");
    if (!pid->value.IsInt64() || pid->value.GetInt64() <= 0)
        return child_fails("pid", "\"pid\" must be a positive integer");
    for (const auto& entry : args.GetObject()) {
        const std::string key = text_of(entry.name);
        if (key == "activity") {
            if (!entry.value.IsNull())
                if (auto error = check_activity(key, entry.value))
                    return error;
        } else if (key != "pid") {
            return quoted(key) + " is not allowed";
        }
    }
    return std::nullopt;
}
