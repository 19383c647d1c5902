#include "request_json.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "text_fit.h"

namespace discord_ipc {

namespace {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

void write_string(JsonWriter& writer, const char* key, const std::string& value)
{
    writer.Key(key);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// Writes `key` with the fitted text unless it comes out empty.
void write_text(JsonWriter& writer, const char* key, const std::string& text)
{
    const std::string fitted = fit_text(text);
    if (!fitted.empty())
        write_string(writer, key, fitted);
}

void write_image(JsonWriter& writer, const char* key, const std::string& image)
{
    const std::string fitted = fit_image_key(image);
    if (!fitted.empty())
        write_string(writer, key, fitted);
}

void write_link(JsonWriter& writer, const char* key, const std::string& url)
{
    const std::string fitted = fit_link_url(url);
    if (!fitted.empty())
        write_string(writer, key, fitted);
}

// Discord's status_display_type: 0 the application's name, 1 the state,
// 2 the details.
void write_status_display(JsonWriter& writer, int statusDisplay)
{
    if (statusDisplay == DISCORD_STATUS_DISPLAY_UNSET)
        return;
    writer.Key("status_display_type");
    writer.Int(statusDisplay - DISCORD_STATUS_DISPLAY_NAME);
}

// Only the buttons whose label and link are both usable, in their order.
void write_buttons(JsonWriter& writer, const Presence& p)
{
    bool any = false;
    for (std::size_t i = 0; i < p.buttonLabels.size(); ++i) {
        const std::string label = fit_button_label(p.buttonLabels[i]), url = fit_button_url(p.buttonUrls[i]);
        if (label.empty() || url.empty())
            continue;
        if (!any) {
            writer.Key("buttons");
            writer.StartArray();
            any = true;
        }
        writer.StartObject();
        write_string(writer, "label", label);
        write_string(writer, "url", url);
        writer.EndObject();
    }
    if (any)
        writer.EndArray();
}

void write_activity(JsonWriter& writer, const Presence& p)
{
    writer.Key("activity");
    writer.StartObject();
    write_text(writer, "name", p.name);
    // Playing is the client's default and the only type older clients know.
    if (p.type != DISCORD_ACTIVITY_TYPE_PLAYING) {
        writer.Key("type");
        writer.Int(p.type);
    }
    write_text(writer, "state", p.state);
    write_link(writer, "state_url", p.stateUrl);
    write_text(writer, "details", p.details);
    write_link(writer, "details_url", p.detailsUrl);
    write_status_display(writer, p.statusDisplay);
    if (p.startTimestamp != 0 || p.endTimestamp != 0) {
        writer.Key("timestamps");
        writer.StartObject();
        if (p.startTimestamp != 0) {
            writer.Key("start");
            writer.Int64(p.startTimestamp);
        }
        if (p.endTimestamp != 0) {
            writer.Key("end");
            writer.Int64(p.endTimestamp);
        }
        writer.EndObject();
    }
    const std::string largeImage = fit_image_key(p.largeImageKey), smallImage = fit_image_key(p.smallImageKey);
    const std::string largeText = fit_text(p.largeImageText), smallText = fit_text(p.smallImageText);
    const std::string largeUrl = fit_link_url(p.largeImageUrl), smallUrl = fit_link_url(p.smallImageUrl);
    if (!largeImage.empty() || !largeText.empty() || !largeUrl.empty() || !smallImage.empty() || !smallText.empty()
        || !smallUrl.empty()) {
        writer.Key("assets");
        writer.StartObject();
        write_image(writer, "large_image", p.largeImageKey);
        write_text(writer, "large_text", p.largeImageText);
        write_link(writer, "large_url", p.largeImageUrl);
        write_image(writer, "small_image", p.smallImageKey);
        write_text(writer, "small_text", p.smallImageText);
        write_link(writer, "small_url", p.smallImageUrl);
        writer.EndObject();
    }
    const std::string partyId = valid_utf8(p.partyId);
    if (!partyId.empty() || p.partySize != 0 || p.partyMax != 0) {
        writer.Key("party");
        writer.StartObject();
        if (!partyId.empty())
            write_string(writer, "id", partyId);
        if (p.partySize != 0 || p.partyMax != 0) {
            writer.Key("size");
            writer.StartArray();
            writer.Int(p.partySize);
            writer.Int(p.partyMax);
            writer.EndArray();
        }
        writer.EndObject();
    }
    const std::string match = valid_utf8(p.matchSecret), join = valid_utf8(p.joinSecret),
                      spectate = valid_utf8(p.spectateSecret);
    if (!match.empty() || !join.empty() || !spectate.empty()) {
        writer.Key("secrets");
        writer.StartObject();
        if (!match.empty())
            write_string(writer, "match", match);
        if (!join.empty())
            write_string(writer, "join", join);
        if (!spectate.empty())
            write_string(writer, "spectate", spectate);
        writer.EndObject();
    }
    write_buttons(writer, p);
    writer.Key("instance");
    writer.Bool(p.instance);
    writer.EndObject();
}

} // namespace

std::string handshake_json(const std::string& applicationId)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    writer.Key("v");
    writer.Int(1);
    write_string(writer, "client_id", valid_utf8(applicationId));
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string set_activity_json(const std::optional<Presence>& presence, int64_t pid, uint64_t nonce)
{
    rapidjson::StringBuffer buffer;
    JsonWriter writer(buffer);
    writer.StartObject();
    write_string(writer, "cmd", "SET_ACTIVITY");
    write_string(writer, "nonce", std::to_string(nonce));
    writer.Key("args");
    writer.StartObject();
    writer.Key("pid");
    writer.Int64(pid);
    if (presence)
        write_activity(writer, *presence);
    writer.EndObject();
    writer.EndObject();
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace discord_ipc
