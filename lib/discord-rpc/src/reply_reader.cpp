#include "reply_reader.h"

#include <rapidjson/document.h>

#include "json_parse.h"

namespace discord_ipc {

namespace {

using rapidjson::Value;

bool parse(std::string_view payload, rapidjson::Document& document)
{
    document.Parse<kJsonParseFlags>(payload.data(), payload.size());
    return !document.HasParseError() && document.IsObject();
}

const Value* member(const Value& object, const char* name)
{
    if (!object.IsObject())
        return nullptr;
    const auto found = object.FindMember(name);
    return found == object.MemberEnd() ? nullptr : &found->value;
}

std::string string_member(const Value& object, const char* name)
{
    const Value* value = member(object, name);
    return value && value->IsString() ? std::string(value->GetString(), value->GetStringLength()) : std::string();
}

int int_member(const Value& object, const char* name)
{
    const Value* value = member(object, name);
    return value && value->IsInt() ? value->GetInt() : 0;
}

bool string_is(const Value& object, const char* name, std::string_view expected)
{
    const Value* value = member(object, name);
    return value && value->IsString() && std::string_view(value->GetString(), value->GetStringLength()) == expected;
}

} // namespace

ServerMessage read_server_frame(std::string_view payload)
{
    ServerMessage message;
    rapidjson::Document document;
    if (!parse(payload, document))
        return message;
    static const Value kNoData(rapidjson::kObjectType);
    const Value* found = member(document, "data");
    const Value& data = found ? *found : kNoData;

    if (string_is(document, "cmd", "DISPATCH") && string_is(document, "evt", "READY")) {
        message.kind = ServerMessage::Kind::Ready;
        static const Value kNoUser(rapidjson::kObjectType);
        const Value* user = member(data, "user");
        const Value& u = user ? *user : kNoUser;
        message.user = {string_member(u, "id"), string_member(u, "username"), string_member(u, "discriminator"),
                        string_member(u, "avatar")};
    } else if (string_is(document, "evt", "ERROR")) {
        message.kind = ServerMessage::Kind::Error;
        message.nonce = string_member(document, "nonce");
        message.code = int_member(data, "code");
        message.message = string_member(data, "message");
    } else if (string_is(document, "cmd", "SET_ACTIVITY")) {
        const Value* evt = member(document, "evt");
        if (!evt || evt->IsNull()) {
            message.kind = ServerMessage::Kind::ActivityAccepted;
            message.nonce = string_member(document, "nonce");
        }
    }
    return message;
}

CloseReason read_close(std::string_view payload)
{
    rapidjson::Document document;
    if (!parse(payload, document))
        return {};
    return {int_member(document, "code"), string_member(document, "message")};
}

} // namespace discord_ipc
