// The stand-in Discord on its own: command line, socket handling, and its
// strict checks, driven by a raw client that writes frames byte by byte.

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "frame_codec.h"
#include "sim_fixture.h"

namespace {

using namespace std::chrono_literals;
using discord_ipc::encode_frame;
using discord_ipc::Frame;
using discord_ipc::FrameDecoder;
using discord_ipc::Opcode;
using discordtest::Sim;
using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

// A client that speaks raw frames to a socket; every read has a deadline.
class RawClient {
public:
    explicit RawClient(const std::string& path)
    {
        fd_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        connected_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { close(fd_); }
    bool connected() const { return connected_; }

    void send_bytes(const std::string& bytes) { ASSERT_EQ(send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    void send_frame(Opcode opcode, const std::string& payload) { send_bytes(encode_frame(opcode, payload)); }

    // The next frame, or nothing when the connection ends or time runs out.
    std::optional<Frame> next(std::chrono::milliseconds deadline = testsupport::kDeadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        for (;;) {
            Frame frame;
            if (decoder_.next(frame) == FrameDecoder::Result::Frame)
                return frame;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd readable{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
                return std::nullopt;
            char buffer[65536];
            const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
            if (got <= 0)
                return std::nullopt;
            decoder_.feed(buffer, static_cast<std::size_t>(got));
        }
    }

    // Handshakes and returns the READY payload.
    std::string sign_in()
    {
        send_frame(Opcode::Handshake, R"({"v":1,"client_id":"1234"})");
        const auto ready = next();
        return ready ? ready->payload : "";
    }

private:
    int fd_;
    bool connected_ = false;
    FrameDecoder decoder_;
};

class StandIn : public ::testing::Test {
protected:
    std::string socket_path() const { return dir.path() + "/discord-ipc-0"; }
    std::string log_path() const { return dir.path() + "/sim.log"; }
    TempDir dir;
};

TEST_F(StandIn, BadCommandLineGetsUsageAndStatus2)
{
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"}, {"--socket"}, {"--close", "x"}, {"--close", "70000"}, {"--malformed", "nope"}, {"extra"}};
    for (const auto& args : cases) {
        ProcessOptions options;
        options.argv = {testsupport::bin_path("orvantel-discord-sim")};
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        Process sim(options);
        EXPECT_EQ(sim.wait_exit(), 2) << args[0];
        EXPECT_NE(sim.errors().find("Usage: orvantel-discord-sim"), std::string::npos) << args[0];
    }
}

TEST_F(StandIn, SocketInUseFailsButStaleSocketIsReplacedAndRemovedOnSigterm)
{
    auto first = std::make_unique<Sim>(socket_path(), log_path());
    {
        ProcessOptions options;
        options.argv = {testsupport::bin_path("orvantel-discord-sim"), "--socket", socket_path()};
        Process second(options);
        EXPECT_EQ(second.wait_exit(), 1);
        EXPECT_NE(second.errors().find("is in use by a running"), std::string::npos) << second.errors();
    }
    EXPECT_EQ(first->stop(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket_path()));

    // A socket file left by a server that died.
    {
        const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket_path().c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        close(fd);
    }
    ASSERT_TRUE(std::filesystem::exists(socket_path()));
    Sim replacing(socket_path(), log_path());
    EXPECT_NE(replacing.process().output().find("listening on"), std::string::npos);
    RawClient client(socket_path());
    EXPECT_TRUE(client.connected());
    replacing.process().send_signal(SIGINT);
    EXPECT_EQ(replacing.process().wait_exit(), 0);
    EXPECT_FALSE(std::filesystem::exists(socket_path()));
}

TEST_F(StandIn, HandshakeFaultsAreClosedWithTheClientsCodesAndPrinted)
{
    Sim sim(socket_path(), log_path(), {"--refuse-client-id", "999"});
    const struct {
        const char* name;
        std::string bytes;
        std::string close;
    } cases[] = {
        {"non-numeric id", encode_frame(Opcode::Handshake, R"({"v":1,"client_id":"NULL"})"),
         R"({"code":4000,"message":"Invalid Client ID"})"},
        {"refused id", encode_frame(Opcode::Handshake, R"({"v":1,"client_id":"999"})"),
         R"({"code":4000,"message":"Invalid Client ID"})"},
        {"numeric id as a number", encode_frame(Opcode::Handshake, R"({"v":1,"client_id":1234})"),
         R"({"code":4000,"message":"Invalid Client ID"})"},
        {"wrong version", encode_frame(Opcode::Handshake, R"({"v":2,"client_id":"1234"})"),
         R"({"code":4004,"message":"Invalid Version"})"},
        {"frame before the handshake", encode_frame(Opcode::Frame, R"({"cmd":"SET_ACTIVITY"})"),
         R"({"code":4000,"message":"Invalid Client ID"})"},
        {"payload not JSON", encode_frame(Opcode::Handshake, "{\"v\":1,"),
         R"({"code":1003,"message":"payload is not valid UTF-8 JSON"})"},
        {"length beyond what was sent", encode_frame(Opcode::Handshake, R"({"v":1,"client_id":"1"})").replace(4, 1, "\x40"),
         R"({"code":1003,"message":"data size does not match what was received"})"},
        {"unknown opcode", encode_frame(Opcode::Handshake, "{}").replace(0, 1, "\x09"),
         R"({"code":1003,"message":"unknown opcode"})"},
        {"length over 64 KiB", encode_frame(Opcode::Handshake, "{}").replace(4, 4, std::string("\x00\x00\x01\x00", 4)),
         R"({"code":1003,"message":"frame longer than 64 KiB"})"},
        {"NUL after the JSON", encode_frame(Opcode::Handshake, std::string("{}\0x", 4)),
         R"({"code":1003,"message":"payload is not valid UTF-8 JSON"})"},
    };
    int clientNumber = 0;
    for (const auto& c : cases) {
        ++clientNumber;
        RawClient client(socket_path());
        client.send_bytes(c.bytes);
        const auto reply = client.next();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_EQ(reply->opcode, Opcode::Close) << c.name;
        EXPECT_EQ(reply->payload, c.close) << c.name;
        EXPECT_FALSE(client.next(5s)) << c.name << ": the connection stays open";
        rapidjson::Document close;
        close.Parse(c.close.c_str());
        EXPECT_TRUE(sim.process().wait_output_contains("to client " + std::to_string(clientNumber) + ": CLOSE "
                                                       + std::to_string(close["code"].GetInt()) + " "
                                                       + close["message"].GetString() + "\n"))
            << c.name;
    }
}

TEST_F(StandIn, ReadyCarriesTheConfiguredUser)
{
    Sim sim(socket_path(), log_path(), {"--user", "bob", "--user-id", "42", "--discriminator", "7"});
    RawClient client(socket_path());
    EXPECT_EQ(client.sign_in(),
              R"({"cmd":"DISPATCH","evt":"READY","nonce":null,"data":{"v":1,"config":{"cdn_host":"cdn.discordapp.com",)"
              R"("api_endpoint":"//discord.com/api","environment":"production"},"user":{"id":"42","username":"bob",)"
              R"("discriminator":"7","global_name":null,"avatar":null,"bot":false,"flags":0,"premium_type":0}}})");
}

TEST_F(StandIn, ActivitiesAreCheckedAsStrictlyAsTheRealClient)
{
    Sim sim(socket_path(), log_path());
    RawClient client(socket_path());
    ASSERT_NE(client.sign_in(), "");
    const std::string long129(129, 'a');
    const auto repeat = [](const std::string& text, int times) {
        std::string out;
        for (int i = 0; i < times; ++i)
            out += text;
        return out;
    };
    const std::string emoji = "\xF0\x9F\x8E\xAE", cjk = "\xE6\xBC\xA2"; // U+1F3AE (two units), U+6F22
    const auto state = [](const std::string& text) { return R"({"pid":7,"activity":{"state":")" + text + "\"}}"; };
    const std::string stateTooLong =
        R"(child "activity" fails because [child "state" fails because ["state" length must be less than or equal to 128 characters long]])";
    const std::string typeRefused =
        R"(child "activity" fails because [child "type" fails because ["type" must be one of [0, 2, 3, 5]]])";
    const auto linkRefused = [](const std::string& key) {
        return R"(child "activity" fails because [child ")" + key + R"(" fails because [")" + key
            + R"(" must be a valid uri with a scheme matching the http|https pattern]])";
    };
    const struct {
        const char* name;
        std::string args;
        std::string error; // empty: accepted
    } cases[] = {
        {"game", R"({"pid":7,"activity":{"state":"Some Game","timestamps":{"start":1700000000},)"
                 R"("assets":{"large_image":"abcd12345"},"instance":false}})", ""},
        {"clear", R"({"pid":7})", ""},
        {"128 multi-byte characters", "{\"pid\":7,\"activity\":{\"state\":\"" + [] {
             std::string s;
             for (int i = 0; i < 128; ++i)
                 s += "\xE2\x82\xAC";
             return s;
         }() + "\"}}", ""},
        // Lengths in UTF-16 code units, as Discord counts them.
        {"64 emoji are 128 units", state(repeat(emoji, 64)), ""},
        {"65 emoji are 130 units", state(repeat(emoji, 65)), stateTooLong},
        {"one emoji is two units", state(emoji), ""},
        {"128 CJK characters", state(repeat(cjk, 128)), ""},
        {"129 CJK characters", state(repeat(cjk, 129)), stateTooLong},
        {"127 letters and an emoji", state(repeat("a", 127) + emoji), stateTooLong},
        {"126 letters and an emoji", state(repeat("a", 126) + emoji), ""},
        {"name", R"({"pid":7,"activity":{"name":"Some Game","state":"Some Game"}})", ""},
        {"one-character name", R"({"pid":7,"activity":{"name":"x"}})",
         R"(child "activity" fails because [child "name" fails because ["name" length must be at least 2 characters long]])"},
        {"name as a number", R"({"pid":7,"activity":{"name":7}})",
         R"(child "activity" fails because [child "name" fails because ["name" must be a string]])"},
        {"one-character state", R"({"pid":7,"activity":{"state":"x"}})",
         R"(child "activity" fails because [child "state" fails because ["state" length must be at least 2 characters long]])"},
        {"129-character details", "{\"pid\":7,\"activity\":{\"details\":\"" + long129 + "\"}}",
         R"(child "activity" fails because [child "details" fails because ["details" length must be less than or equal to 128 characters long]])"},
        {"33-character image key", R"({"pid":7,"activity":{"assets":{"large_image":")" + std::string(33, 'k') + "\"}}}",
         R"(child "activity" fails because [child "assets" fails because [child "large_image" fails because ["large_image" length must be less than or equal to 32 characters long]]])"},
        {"256-byte image URL", R"({"pid":7,"activity":{"assets":{"large_image":"https://example.org/)" + std::string(236, 'p') + "\"}}}", ""},
        {"257-byte image URL", R"({"pid":7,"activity":{"assets":{"small_image":"https://example.org/)" + std::string(237, 'p') + "\"}}}",
         R"(child "activity" fails because [child "assets" fails because [child "small_image" fails because ["small_image" length must be less than or equal to 256 characters long]]])"},
        {"status display 0", R"({"pid":7,"activity":{"state":"ok","status_display_type":0}})", ""},
        {"status display 2", R"({"pid":7,"activity":{"details":"ok","status_display_type":2}})", ""},
        {"status display 3", R"({"pid":7,"activity":{"state":"ok","status_display_type":3}})",
         R"(child "activity" fails because [child "status_display_type" fails because ["status_display_type" must be one of [0, 1, 2]]])"},
        {"status display as a string", R"({"pid":7,"activity":{"state":"ok","status_display_type":"1"}})",
         R"(child "activity" fails because [child "status_display_type" fails because ["status_display_type" must be one of [0, 1, 2]]])"},
        {"status display as a fraction", R"({"pid":7,"activity":{"state":"ok","status_display_type":1.5}})",
         R"(child "activity" fails because [child "status_display_type" fails because ["status_display_type" must be one of [0, 1, 2]]])"},
        {"watching", R"({"pid":7,"activity":{"state":"ok","type":3}})", ""},
        {"listening", R"({"pid":7,"activity":{"state":"ok","type":2}})", ""},
        {"competing", R"({"pid":7,"activity":{"state":"ok","type":5}})", ""},
        {"streaming, which IPC refuses", R"({"pid":7,"activity":{"state":"ok","type":1}})", typeRefused},
        {"custom status, which IPC refuses", R"({"pid":7,"activity":{"state":"ok","type":4}})", typeRefused},
        {"type as a string", R"({"pid":7,"activity":{"state":"ok","type":"3"}})", typeRefused},
        {"every link", R"({"pid":7,"activity":{"state":"ok","state_url":"http://example.org/s",)"
                       R"("details":"ok","details_url":"https://example.org/d",)"
                       R"("assets":{"large_image":"k","large_url":"https://example.org/)" + std::string(236, 'p')
             + R"(","small_image":"k","small_url":"https://example.org/s"}}})", ""},
        {"257-byte link", R"({"pid":7,"activity":{"assets":{"small_url":"https://example.org/)" + std::string(237, 'p') + "\"}}}",
         R"(child "activity" fails because [child "assets" fails because [child "small_url" fails because ["small_url" length must be less than or equal to 256 characters long]]])"},
        {"ftp link", R"({"pid":7,"activity":{"state":"ok","state_url":"ftp://example.org/"}})", linkRefused("state_url")},
        {"link with a blank", R"({"pid":7,"activity":{"details":"ok","details_url":"https://example.org/a b"}})",
         linkRefused("details_url")},
        {"scheme alone", R"({"pid":7,"activity":{"details":"ok","details_url":"https://"}})", linkRefused("details_url")},
        {"link as a number", R"({"pid":7,"activity":{"details":"ok","details_url":7}})",
         R"(child "activity" fails because [child "details_url" fails because ["details_url" must be a string]])"},
        {"instance as a number", R"({"pid":7,"activity":{"instance":0}})",
         R"(child "activity" fails because [child "instance" fails because ["instance" must be a boolean]])"},
        {"unknown member", R"({"pid":7,"activity":{"status":"x"}})",
         R"(child "activity" fails because ["status" is not allowed])"},
        {"missing pid", R"({"activity":{"state":"ok"}})", R"(child "pid" fails because ["pid" is required])"},
        {"two buttons", R"({"pid":7,"activity":{"state":"ok","buttons":[{"label":"W","url":"https://a.example/"},)"
                        "{\"label\":\"" + repeat(emoji, 16) + R"(","url":"https://b.example/)" + std::string(494, 'p')
             + "\"}]}}", ""},
        {"three buttons", R"({"pid":7,"activity":{"state":"ok","buttons":[{"label":"a","url":"https://a.example/"},)"
                          R"({"label":"b","url":"https://b.example/"},{"label":"c","url":"https://c.example/"}]}})",
         R"(child "activity" fails because [child "buttons" fails because ["buttons" must contain less than or equal to 2 items]])"},
        {"33-unit label", R"({"pid":7,"activity":{"buttons":[{"label":")" + repeat("a", 31) + emoji
                              + R"(","url":"https://a.example/"}]}})",
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because [child "label" fails because ["label" length must be less than or equal to 32 characters long]]]])"},
        {"empty label", R"({"pid":7,"activity":{"buttons":[{"label":"","url":"https://a.example/"}]}})",
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because [child "label" fails because ["label" is not allowed to be empty]]]])"},
        {"http button", R"({"pid":7,"activity":{"buttons":[{"label":"a","url":"https://a.example/"},)"
                        R"({"label":"b","url":"http://b.example/"}]}})",
         R"(child "activity" fails because [child "buttons" fails because [child "1" fails because [child "url" fails because ["url" must be a valid uri with a scheme matching the https pattern]]]])"},
        {"513-byte button link", R"({"pid":7,"activity":{"buttons":[{"label":"a","url":"https://a.example/)"
                                     + std::string(495, 'p') + "\"}]}}",
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because [child "url" fails because ["url" length must be less than or equal to 512 characters long]]]])"},
        {"button without a link", R"({"pid":7,"activity":{"buttons":[{"label":"a"}]}})",
         R"(child "activity" fails because [child "buttons" fails because [child "0" fails because [child "url" fails because ["url" is required]]]])"},
    };
    int nonce = 0;
    for (const auto& c : cases) {
        const std::string n = std::to_string(++nonce);
        client.send_frame(Opcode::Frame, R"({"cmd":"SET_ACTIVITY","nonce":")" + n + R"(","args":)" + c.args + "}");
        const auto reply = client.next();
        ASSERT_TRUE(reply) << c.name;
        rapidjson::Document json;
        json.Parse(reply->payload.c_str());
        ASSERT_TRUE(json.IsObject()) << c.name;
        EXPECT_EQ(json["nonce"], n.c_str()) << c.name;
        if (c.error.empty()) {
            EXPECT_TRUE(json["evt"].IsNull()) << c.name << ": " << reply->payload;
        } else {
            EXPECT_EQ(json["evt"], "ERROR") << c.name;
            EXPECT_EQ(json["data"]["code"], 4000) << c.name;
            EXPECT_EQ(std::string(json["data"]["message"].GetString()), c.error) << c.name;
        }
        const auto logged = sim.events("set_activity");
        ASSERT_EQ(logged.size(), static_cast<std::size_t>(nonce));
        EXPECT_EQ(logged.back()["accepted"].GetBool(), c.error.empty()) << c.name;
        if (!c.error.empty()) {
            EXPECT_TRUE(sim.process().wait_output_contains("to client 1: ERROR 4000 " + c.error + "\n")) << c.name;
        }
    }
}

TEST_F(StandIn, RefusalsArePrintedTerminalSafe)
{
    Sim sim(socket_path(), log_path());
    RawClient client(socket_path());
    ASSERT_NE(client.sign_in(), "");
    client.send_frame(Opcode::Frame, R"({"cmd":"SET_ACTIVITY","nonce":"1","args":{"pid":7,"activity":{"\u001b[2J":1}}})");
    ASSERT_TRUE(client.next());
    client.send_frame(Opcode::Frame, R"({"cmd":"GET\u009b2J","nonce":"2"})");
    ASSERT_TRUE(client.next());
    EXPECT_TRUE(sim.process().wait_output_contains(
        "to client 1: ERROR 4000 child \"activity\" fails because [\"?[2J\" is not allowed]\n"));
    EXPECT_TRUE(sim.process().wait_output_contains("to client 1: ERROR 4000 Unknown command: GET?2J\n"));
    EXPECT_EQ(sim.process().output().find('\x1b'), std::string::npos);
    EXPECT_EQ(sim.process().output().find("\xC2\x9B"), std::string::npos);
}

TEST_F(StandIn, PrintsWhatAUserWouldSeeOneLinePerChange)
{
    Sim sim(socket_path(), log_path());
    RawClient client(socket_path());
    ASSERT_NE(client.sign_in(), "");
    const auto start = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count() - 83;
    client.send_frame(Opcode::Frame, R"({"cmd":"SET_ACTIVITY","nonce":"1","args":{"pid":7,"activity":{)"
                                     R"("state":"Some\u001b[2JGame","timestamps":{"start":)" + std::to_string(start)
                                         + R"(},"assets":{"large_image":"abcd12345"},"instance":false}}})");
    ASSERT_TRUE(client.next());
    EXPECT_TRUE(sim.process().wait_output_contains("alex is playing: Some?[2JGame  (elapsed 00:01:2"));
    EXPECT_TRUE(sim.process().wait_output_contains(", image abcd12345)\n"));
    client.send_frame(Opcode::Frame, R"({"cmd":"SET_ACTIVITY","nonce":"2","args":{"pid":7,"activity":{)"
                                     R"("name":"Some Game","state":"Level 3","instance":false}}})");
    ASSERT_TRUE(client.next());
    EXPECT_TRUE(sim.process().wait_output_contains("\nalex is playing Some Game: Level 3\n"));
    client.send_frame(Opcode::Frame, R"({"cmd":"SET_ACTIVITY","nonce":"3","args":{"pid":7,"activity":{)"
                                     R"("name":"Some Film","type":3,"state":"Episode 2","instance":false}}})");
    ASSERT_TRUE(client.next());
    EXPECT_TRUE(sim.process().wait_output_contains("\nalex is watching Some Film: Episode 2\n"));
    client.send_frame(Opcode::Frame, R"({"cmd":"SET_ACTIVITY","nonce":"4","args":{"pid":7}})");
    ASSERT_TRUE(client.next());
    EXPECT_TRUE(sim.process().wait_output_contains("\nno activity\n"));
}

} // namespace
