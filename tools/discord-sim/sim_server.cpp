#include "sim_server.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <rapidjson/document.h>

#include "activity_check.h"
#include "activity_line.h"
#include "core/terminal_text.h"
#include "platform/console.h"
#include "text_fit.h"

namespace {

using sim::Frame;
using sim::FrameReader;
using sim::Opcode;
using Clock = std::chrono::steady_clock;
using Writer = EventLog::Writer;

// A frame still incomplete after this long has a length header that does
// not match what was sent.
constexpr auto kPartialFrameLimit = std::chrono::seconds(1);
constexpr std::chrono::milliseconds kWriteLimit{1000};

// Flooding: PINGs go out in batches between waits; a PING the client does
// not take within the limit means it has stopped reading. A stalled client
// is then only watched for its end.
constexpr int kFloodBatch = 64;
constexpr std::chrono::milliseconds kFloodWriteLimit{200};
constexpr std::chrono::milliseconds kStalledCheck{50};
const char kFloodPing[] = R"({"nonce":"flood"})";

// The code of the stand-in's ERROR replies, as Discord's for a bad request.
constexpr int kErrorCode = 4000;

void say(const std::string& line)
{
    write_standard_stream(StandardStream::output, line + "\n");
}

// "to client 3: CLOSE 4000 Invalid Client ID": what a client was told.
void say_refusal(int id, const char* kind, int code, const std::string& message)
{
    say("to client " + std::to_string(id) + ": " + kind + " " + std::to_string(code) + " " + terminal_safe(message));
}

std::string json_of(const rapidjson::Value& value)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    value.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// A JSON string literal for `text` (valid UTF-8).
std::string json_string(const std::string& text)
{
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
    return std::string(buffer.GetString(), buffer.GetSize());
}

std::string close_payload(int code, const std::string& message)
{
    return "{\"code\":" + std::to_string(code) + ",\"message\":" + json_string(message) + "}";
}

int64_t unix_seconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void add_client(Writer& writer, int id)
{
    writer.Key("client");
    writer.Int(id);
}

} // namespace

SimServer::SimServer(const SimOptions& options, EventLog& log, SimEndpoint& endpoint)
    : options_(options), log_(log), endpoint_(endpoint)
{
}

bool SimServer::listen()
{
    const std::string& path = options_.socketPath;
    if (!endpoint_.listen(path))
        return false;
    say("listening on " + terminal_safe(path));
    log_.write("listening", [&](Writer& w) { put_string(w, "socket", discord_ipc::valid_utf8(path)); });
    return true;
}

void SimServer::run()
{
    for (;;) {
        // Nothing to time but incomplete frames and floods (the next batch at
        // once, a stalled client's end now and then): only bytes or a stop
        // wake the loop otherwise.
        std::optional<std::chrono::milliseconds> limit;
        for (auto& [id, client] : clients_) {
            if (client.flooding) {
                const auto next = client.stalled ? kStalledCheck : std::chrono::milliseconds(0);
                limit = limit ? std::min(*limit, next) : next;
            } else if (!client.dueReplies.empty()) {
                const auto left = std::max(std::chrono::milliseconds(0),
                    std::chrono::ceil<std::chrono::milliseconds>(client.dueReplies.front().due - Clock::now()));
                limit = limit ? std::min(*limit, left) : left;
            } else if (client.partial) {
                // Rounded up: a wait that ends short of the limit would be
                // followed by zero-length waits until it, a short spin.
                const auto left = std::max(std::chrono::milliseconds(0),
                    std::chrono::ceil<std::chrono::milliseconds>(
                        client.partialSince + kPartialFrameLimit - Clock::now()));
                limit = limit ? std::min(*limit, left) : left;
            }
        }
        const SimEndpoint::Ready ready = endpoint_.wait(limit);
        if (ready.stop)
            return;
        for (int id : ready.connected)
            accept_client(id);
        for (auto it = clients_.begin(); it != clients_.end();) {
            const int id = it->first;
            Client& client = (it++)->second;
            bool keep = true;
            if (client.flooding)
                keep = flood(id, client);
            else if (std::find(ready.readable.begin(), ready.readable.end(), id) != ready.readable.end())
                keep = serve(id, client);
            else if (client.partial && Clock::now() - client.partialSince >= kPartialFrameLimit)
                keep = close_with(id, client, 1003, "data size does not match what was received");
            if (keep && !client.dueReplies.empty())
                keep = send_due_replies(id, client);
            if (!keep)
                drop(id, client);
        }
    }
}

void SimServer::accept_client(int id)
{
    clients_[id].id = id;
    say("client " + std::to_string(id) + " connected");
    log_.write("connected", [&](Writer& w) { add_client(w, id); });
}

void SimServer::drop(int id, Client& client)
{
    endpoint_.close(client.id);
    if (client.showing)
        say("no activity");
    say("client " + std::to_string(id) + " disconnected");
    log_.write("disconnected", [&](Writer& w) { add_client(w, id); });
    clients_.erase(id);
}

bool SimServer::serve(int id, Client& client)
{
    char buffer[64 * 1024];
    const long got = endpoint_.read(client.id, buffer, sizeof buffer);
    if (got == SimEndpoint::kNothingYet)
        return true;
    if (got <= 0)
        return false;
    if (options_.mute)
        return true;
    client.reader.add(buffer, static_cast<std::size_t>(got));
    Frame frame;
    FrameReader::Result result;
    while ((result = client.reader.take(frame)) == FrameReader::Result::Frame)
        if (!handle_frame(id, client, frame))
            return false;
    if (result == FrameReader::Result::Broken)
        return close_with(id, client, 1003, client.reader.fault());
    if (client.reader.holds_partial() && !client.partial)
        client.partialSince = Clock::now();
    client.partial = client.reader.holds_partial();
    return true;
}

bool SimServer::handle_frame(int id, Client& client, const Frame& frame)
{
    if (!client.handshaken)
        return handle_handshake(id, client, frame);
    switch (frame.opcode) {
    case Opcode::Frame:
        return handle_command(id, client, frame.payload);
    case Opcode::Ping:
        log_.write("ping", [&](Writer& w) {
            add_client(w, id);
            put_string(w, "from", "client");
            put_string(w, "payload", frame.payload);
        });
        log_.write("pong", [&](Writer& w) {
            add_client(w, id);
            put_string(w, "from", "server");
            put_string(w, "payload", frame.payload);
        });
        return send(client, Opcode::Pong, frame.payload);
    case Opcode::Pong:
        log_.write("pong", [&](Writer& w) {
            add_client(w, id);
            put_string(w, "from", "client");
            put_string(w, "payload", frame.payload);
            w.Key("matches");
            w.Bool(frame.payload == client.pingPayload);
        });
        return true;
    case Opcode::Close: {
        rapidjson::Document close;
        close.Parse<rapidjson::kParseIterativeFlag>(frame.payload.data(), frame.payload.size());
        log_.write("closed", [&](Writer& w) {
            add_client(w, id);
            put_string(w, "by", "client");
            w.Key("code");
            if (close.IsObject() && close.HasMember("code") && close["code"].IsInt())
                w.Int(close["code"].GetInt());
            else
                w.Null();
        });
        return false;
    }
    case Opcode::Handshake:
        return close_with(id, client, 1003, "handshake already done");
    }
    return false;
}

bool SimServer::handle_handshake(int id, Client& client, const Frame& frame)
{
    rapidjson::Document handshake;
    handshake.Parse<rapidjson::kParseIterativeFlag>(frame.payload.data(), frame.payload.size());
    const rapidjson::Value* v = nullptr;
    const rapidjson::Value* clientId = nullptr;
    if (frame.opcode == Opcode::Handshake && handshake.IsObject()) {
        if (handshake.HasMember("v"))
            v = &handshake["v"];
        if (handshake.HasMember("client_id"))
            clientId = &handshake["client_id"];
    }
    const bool numericId = clientId && clientId->IsString() && clientId->GetStringLength() > 0
        && std::string(clientId->GetString(), clientId->GetStringLength()).find_first_not_of("0123456789")
            == std::string::npos;
    const bool refusedId = numericId && !options_.refusedClientId.empty()
        && clientId->GetString() == options_.refusedClientId;
    const bool versionOk = v && v->IsInt() && v->GetInt() == 1;
    const char* error = frame.opcode != Opcode::Handshake ? "Invalid Client ID"
        : !versionOk                                      ? "Invalid Version"
        : !numericId || refusedId                         ? "Invalid Client ID"
                                                          : nullptr;
    log_.write("handshake", [&](Writer& w) {
        add_client(w, id);
        w.Key("client_id");
        if (clientId)
            clientId->Accept(w);
        else
            w.Null();
        w.Key("v");
        if (v)
            v->Accept(w);
        else
            w.Null();
        w.Key("accepted");
        w.Bool(error == nullptr);
        if (error)
            put_string(w, "error", error);
    });
    if (error)
        return close_with(id, client, versionOk || frame.opcode != Opcode::Handshake ? 4000 : 4004, error);
    client.handshaken = true;
    say("client " + std::to_string(id) + " signed in as " + terminal_safe(options_.user) + " (application "
        + std::string(clientId->GetString()) + ")");

    return send(client, Opcode::Frame, ready_payload()) && after_ready(id, client);
}

std::string SimServer::ready_payload() const
{
    rapidjson::Document ready;
    ready.Parse(R"({"cmd":"DISPATCH","evt":"READY","nonce":null,"data":{"v":1,
        "config":{"cdn_host":"cdn.discordapp.com","api_endpoint":"//discord.com/api","environment":"production"},
        "user":{"id":"","username":"","discriminator":"","global_name":null,"avatar":null,
                "bot":false,"flags":0,"premium_type":0}}})");
    auto& allocator = ready.GetAllocator();
    auto& user = ready["data"]["user"];
    const std::string userId = discord_ipc::valid_utf8(options_.userId), name = discord_ipc::valid_utf8(options_.user),
                      discriminator = discord_ipc::valid_utf8(options_.discriminator);
    user["id"].SetString(userId.c_str(), static_cast<rapidjson::SizeType>(userId.size()), allocator);
    user["username"].SetString(name.c_str(), static_cast<rapidjson::SizeType>(name.size()), allocator);
    user["discriminator"].SetString(discriminator.c_str(), static_cast<rapidjson::SizeType>(discriminator.size()),
                                    allocator);
    return json_of(ready);
}

// The faults that follow READY.
bool SimServer::after_ready(int id, Client& client)
{
    if (options_.ping) {
        client.pingPayload = R"({"nonce":"stand-in-ping"})";
        log_.write("ping", [&](Writer& w) {
            add_client(w, id);
            put_string(w, "from", "server");
            put_string(w, "payload", client.pingPayload);
        });
        if (!send(client, Opcode::Ping, client.pingPayload))
            return false;
    }
    if (options_.floodPings) {
        client.flooding = true;
        endpoint_.stop_reading(id);
        return true;
    }
    if (options_.malformed.empty())
        return true;
    std::string bytes;
    const std::string& kind = options_.malformed;
    if (kind == "opcode")
        bytes = sim::frame_bytes(7, 2, "{}");
    else if (kind == "length")
        bytes = sim::frame_bytes(static_cast<uint32_t>(Opcode::Frame), 0x100000, "{}");
    else if (kind == "json")
        bytes = sim::frame_bytes(Opcode::Frame, "{\"cmd\":");
    else if (kind == "utf8")
        bytes = sim::frame_bytes(Opcode::Frame, "{\"cmd\":\"\xC3\x28\"}");
    else
        bytes = sim::frame_bytes(Opcode::Handshake, "{\"v\":1}");
    log_.write("sent_malformed", [&](Writer& w) {
        add_client(w, id);
        put_string(w, "kind", kind);
    });
    return send_raw(client, bytes);
}

bool SimServer::flood(int id, Client& client)
{
    if (client.stalled)
        return !endpoint_.peer_gone(id);
    static const std::string ping = sim::frame_bytes(Opcode::Ping, kFloodPing);
    for (int i = 0; i < kFloodBatch; ++i) {
        if (!endpoint_.write(client.id, ping, kFloodWriteLimit)) {
            if (endpoint_.peer_gone(id))
                return false;
            client.stalled = true;
            say("client " + std::to_string(id) + " stopped reading after " + std::to_string(client.floodPings)
                + " pings");
            log_.write("flood_stalled", [&](Writer& w) {
                add_client(w, id);
                w.Key("pings");
                w.Uint64(client.floodPings);
            });
            return true;
        }
        ++client.floodPings;
    }
    return true;
}

bool SimServer::handle_command(int id, Client& client, const std::string& payload)
{
    rapidjson::Document request;
    request.Parse<rapidjson::kParseIterativeFlag>(payload.data(), payload.size());
    const bool isObject = request.IsObject();
    const std::string cmd = isObject && request.HasMember("cmd") && request["cmd"].IsString()
        ? request["cmd"].GetString()
        : "";
    rapidjson::Value nonce; // null unless the request has one
    if (isObject && request.HasMember("nonce"))
        nonce.CopyFrom(request["nonce"], request.GetAllocator());
    const std::string nonceJson = json_of(nonce);

    if (cmd != "SET_ACTIVITY") {
        const std::string message = "Unknown command: " + discord_ipc::valid_utf8(cmd);
        log_.write("command", [&](Writer& w) {
            add_client(w, id);
            put_string(w, "cmd", cmd);
        });
        say_refusal(id, "ERROR", kErrorCode, message);
        return send(client, Opcode::Frame,
                    "{\"cmd\":" + json_string(cmd) + ",\"evt\":\"ERROR\",\"nonce\":" + nonceJson
                        + ",\"data\":{\"code\":" + std::to_string(kErrorCode) + ",\"message\":"
                        + json_string(message) + "}}");
    }

    static const rapidjson::Value kNoArgs;
    const rapidjson::Value& args = request.HasMember("args") ? request["args"] : kNoArgs;
    const bool hasActivity = args.IsObject() && args.HasMember("activity") && !args["activity"].IsNull();
    std::optional<std::string> error = activity_error(args);
    if (!error && options_.reject && hasActivity)
        error = "rejected by the stand-in (--reject)";
    log_.write("set_activity", [&](Writer& w) {
        add_client(w, id);
        w.Key("args");
        args.Accept(w);
        w.Key("nonce");
        nonce.Accept(w);
        w.Key("accepted");
        w.Bool(!error);
        if (error)
            put_string(w, "error", *error);
    });

    std::string answer;
    if (error) {
        say_refusal(id, "ERROR", kErrorCode, *error);
        answer = "{\"cmd\":\"SET_ACTIVITY\",\"evt\":\"ERROR\",\"nonce\":" + nonceJson
            + ",\"data\":{\"code\":" + std::to_string(kErrorCode) + ",\"message\":" + json_string(*error) + "}}";
    } else {
        if (hasActivity)
            say(activity_line(options_.user, args["activity"], unix_seconds()));
        else
            say("no activity");
        client.showing = hasActivity;
        answer = "{\"cmd\":\"SET_ACTIVITY\",\"data\":" + (hasActivity ? json_of(args["activity"]) : "null")
            + ",\"evt\":null,\"nonce\":" + nonceJson + "}";
    }
    if (options_.noReply)
        return true;
    if (options_.replyDelayMs > 0) {
        client.dueReplies.push_back(
            {Clock::now() + std::chrono::milliseconds(options_.replyDelayMs), nonceJson, std::move(answer)});
        return true;
    }
    return reply(id, client, nonceJson, answer);
}

bool SimServer::send_due_replies(int id, Client& client)
{
    while (!client.dueReplies.empty() && client.dueReplies.front().due <= Clock::now()) {
        const Client::DueReply due = std::move(client.dueReplies.front());
        client.dueReplies.erase(client.dueReplies.begin());
        if (!reply(id, client, due.nonce, due.payload))
            return false;
    }
    return true;
}

bool SimServer::reply(int id, Client& client, const std::string& nonce, const std::string& payload)
{
    if (!send(client, Opcode::Frame, payload))
        return false;
    log_.write("replied", [&](Writer& w) {
        add_client(w, id);
        w.Key("nonce");
        w.RawValue(nonce.data(), nonce.size(), rapidjson::kStringType);
    });
    if (options_.repeatReady) {
        log_.write("sent_ready_again", [&](Writer& w) { add_client(w, id); });
        if (!send(client, Opcode::Frame, ready_payload()))
            return false;
    }
    if (options_.closeCode && !client.answeredActivity) {
        client.answeredActivity = true;
        if (options_.closeEmpty)
            return close_empty(id, client);
        return close_with(id, client, *options_.closeCode, "Closed by the stand-in");
    }
    client.answeredActivity = true;
    return true;
}

bool SimServer::send(Client& client, Opcode opcode, const std::string& payload)
{
    return send_raw(client, sim::frame_bytes(opcode, payload));
}

// Sends all of `bytes`, waiting a bounded time for a client that reads slowly.
bool SimServer::send_raw(Client& client, const std::string& bytes)
{
    return endpoint_.write(client.id, bytes, kWriteLimit);
}

bool SimServer::close_with(int id, Client& client, int code, const std::string& message)
{
    say_refusal(id, "CLOSE", code, message);
    log_.write("closed", [&](Writer& w) {
        add_client(w, id);
        put_string(w, "by", "server");
        w.Key("code");
        w.Int(code);
        put_string(w, "message", message);
    });
    send(client, Opcode::Close, close_payload(code, message));
    return false;
}

bool SimServer::close_empty(int id, Client& client)
{
    say("to client " + std::to_string(id) + ": CLOSE without a payload");
    log_.write("closed", [&](Writer& w) {
        add_client(w, id);
        put_string(w, "by", "server");
        w.Key("code");
        w.Null();
    });
    send(client, Opcode::Close, "");
    return false;
}
