/*
 * Reads one value out of a SteamGridDB answer: a game id from a search, or a picture link from an
 * art list. Both readers parse through data_of() and walk the array in the service's order,
 * skipping entries they cannot use. An answer of the wrong shape sets `garbled`, while a sound one
 * with no usable entry leaves `value` empty.
 */
#include "art/art_answers.h"

#include <rapidjson/document.h>

#include "base/ascii.h"
#include "core/game_settings.h"

namespace {

// The "data" array of a successful answer, parsed into `document`;
// nullptr when there is none.
const rapidjson::Value* data_of(rapidjson::Document& document, const std::string& json)
{
    document.Parse(json.data(), json.size());
    if (document.HasParseError() || !document.IsObject())
        return nullptr;
    const auto success = document.FindMember("success");
    const auto data = document.FindMember("data");
    if (success == document.MemberEnd() || !success->value.IsTrue() || data == document.MemberEnd()
        || !data->value.IsArray())
        return nullptr;
    // Points into `document`, so the caller's document must outlive every use of the array.
    return &data->value;
}

std::string string_member(const rapidjson::Value& object, const char* name)
{
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return "";
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

bool true_member(const rapidjson::Value& object, const char* name)
{
    const auto member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsTrue();
}

} // namespace

ReadAnswer<std::int64_t> best_game(const std::string& json, const std::string& title)
{
    rapidjson::Document document;
    const rapidjson::Value* data = data_of(document, json);
    ReadAnswer<std::int64_t> answer{!data, std::nullopt};
    if (!data)
        return answer;
    for (const rapidjson::Value& game : data->GetArray()) {
        if (!game.IsObject() || !game.HasMember("id") || !game["id"].IsInt64())
            continue;
        const std::int64_t id = game["id"].GetInt64();
        if (ascii_iequal(string_member(game, "name"), title)) {
            answer.value = id;
            return answer;
        }
        // The first entry with an integer id is the fallback while the loop looks on for an equal
        // name. With "Foo 2" (id 7) before "Foo" (id 9), the title "foo" gives 9 and "bar" gives
        // 7.
        if (!answer.value)
            answer.value = id;
    }
    return answer;
}

ReadAnswer<std::string> first_usable_picture(const std::string& json)
{
    rapidjson::Document document;
    const rapidjson::Value* data = data_of(document, json);
    ReadAnswer<std::string> answer{!data, std::nullopt};
    if (!data)
        return answer;
    for (const rapidjson::Value& picture : data->GetArray()) {
        // A missing tag or mime does not rule a picture out.
        if (!picture.IsObject() || true_member(picture, "nsfw") || true_member(picture, "humor")
            || ascii_lower(string_member(picture, "mime")) == "image/gif")
            continue;
        const std::string url = string_member(picture, "url");
        if (url.empty() || link_value_problem(url))
            continue;
        answer.value = url;
        return answer;
    }
    return answer;
}
