#include "activity_line.h"

#include <cstdio>
#include <vector>

#include "core/terminal_text.h"

namespace {

using rapidjson::Value;

std::string string_at(const Value& object, const char* name)
{
    if (!object.IsObject())
        return {};
    const auto found = object.FindMember(name);
    if (found == object.MemberEnd() || !found->value.IsString())
        return {};
    return terminal_safe(std::string(found->value.GetString(), found->value.GetStringLength()));
}

int64_t int_at(const Value& object, const char* name)
{
    if (!object.IsObject())
        return 0;
    const auto found = object.FindMember(name);
    return found != object.MemberEnd() && found->value.IsInt64() ? found->value.GetInt64() : 0;
}

const Value& object_at(const Value& object, const char* name)
{
    static const Value kNone;
    if (!object.IsObject())
        return kNone;
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? kNone : found->value;
}

// Timestamps in milliseconds are accepted too, as the client does.
int64_t to_seconds(int64_t timestamp)
{
    return timestamp > 100000000000LL ? timestamp / 1000 : timestamp;
}

std::string clock_text(int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char text[32];
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return text;
}

} // namespace

std::string activity_line(const std::string& user, const Value& activity, int64_t nowSeconds)
{
    const std::string details = string_at(activity, "details"), state = string_at(activity, "state");
    std::string text = details.empty() || state.empty() ? details + state : details + " - " + state;
    if (text.empty())
        text = "(no text)";

    std::vector<std::string> extras;
    const Value& timestamps = object_at(activity, "timestamps");
    if (const int64_t start = int_at(timestamps, "start"))
        extras.push_back("elapsed " + clock_text(nowSeconds - to_seconds(start)));
    if (const int64_t end = int_at(timestamps, "end"))
        extras.push_back("left " + clock_text(to_seconds(end) - nowSeconds));
    const std::string image = string_at(object_at(activity, "assets"), "large_image");
    if (!image.empty())
        extras.push_back("image " + image);

    // Discord shows an activity's name after "Playing" in place of the
    // application's, and another verb for another type.
    const std::string name = string_at(activity, "name");
    const int64_t type = int_at(activity, "type");
    const char* verb = type == 2 ? " is listening to" : type == 3 ? " is watching" : type == 5 ? " is competing in"
                                                                                              : " is playing";
    std::string line = terminal_safe(user) + verb + (name.empty() ? "" : " " + name) + ": " + text;
    for (std::size_t i = 0; i < extras.size(); ++i)
        line += (i == 0 ? "  (" : ", ") + extras[i];
    return extras.empty() ? line : line + ")";
}
