// The stand-in's own frame reader and writer, checked against the library's
// codec: each side reads what the other writes, so a framing fault in either
// shows up instead of being shared by both.

#include <gtest/gtest.h>

#include "discord/frame_bytes.h"
#include "frame_codec.h"
#include "sim_frames.h"

namespace {

const struct {
    sim::Opcode simOpcode;
    discord_ipc::Opcode libraryOpcode;
    std::string payload;
} kFrames[] = {
    {sim::Opcode::Handshake, discord_ipc::Opcode::Handshake, R"({"v":1,"client_id":"1234"})"},
    {sim::Opcode::Frame, discord_ipc::Opcode::Frame, "{\"cmd\":\"SET_ACTIVITY\",\"s\":\"\xE2\x82\xAC\"}"},
    {sim::Opcode::Close, discord_ipc::Opcode::Close, R"({"code":4000,"message":"Invalid Client ID"})"},
    {sim::Opcode::Ping, discord_ipc::Opcode::Ping, std::string(300, ' ') + "[1]"},
    {sim::Opcode::Pong, discord_ipc::Opcode::Pong, "{}"},
};

TEST(SimFrames, WritesWhatTheLibraryReads)
{
    std::string stream;
    for (const auto& f : kFrames)
        stream += sim::frame_bytes(f.simOpcode, f.payload);
    discord_ipc::FrameDecoder decoder;
    decoder.feed(stream.data(), stream.size());
    for (const auto& f : kFrames) {
        discord_ipc::Frame frame;
        ASSERT_EQ(decoder.next(frame), discord_ipc::FrameDecoder::Result::Frame);
        EXPECT_EQ(frame.opcode, f.libraryOpcode);
        EXPECT_EQ(frame.payload, f.payload);
    }
    EXPECT_FALSE(decoder.partial());
}

TEST(SimFrames, ReadsWhatTheLibraryWritesCutAtEveryByte)
{
    std::string stream;
    for (const auto& f : kFrames)
        stream += discord_ipc::encode_frame(f.libraryOpcode, f.payload);
    for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{8}, stream.size()}) {
        sim::FrameReader reader;
        std::vector<sim::Frame> frames;
        for (std::size_t at = 0; at < stream.size(); at += step) {
            reader.add(stream.data() + at, std::min(step, stream.size() - at));
            sim::Frame frame;
            while (reader.take(frame) == sim::FrameReader::Result::Frame)
                frames.push_back(frame);
        }
        ASSERT_EQ(frames.size(), std::size(kFrames)) << "step " << step;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].opcode, kFrames[i].simOpcode) << "step " << step;
            EXPECT_EQ(frames[i].payload, kFrames[i].payload) << "step " << step;
        }
        EXPECT_FALSE(reader.holds_partial());
    }
}

TEST(SimFrames, BrokenStreamsAreRefusedWithDiscordsWords)
{
    const struct {
        const char* name;
        std::string bytes;
        const char* fault; // empty: waits for more
    } cases[] = {
        {"unknown opcode", header(5, 2) + "{}", "unknown opcode"},
        {"length over the cap, refused on the header", header(1, 65536 - 7), "frame longer than 64 KiB"},
        {"largest length that fits, waiting", header(1, 65536 - 8) + "{", ""},
        {"not JSON", header(1, 7) + "{\"cmd\":", "payload is not valid UTF-8 JSON"},
        {"invalid UTF-8", header(1, 6) + "\"\xC3\x28\xFF\xFE\"", "payload is not valid UTF-8 JSON"},
        {"two values", header(1, 4) + "{}{}", "payload is not valid UTF-8 JSON"},
        {"NUL after the value", header(1, 4) + std::string("{}\0}", 4), "payload is not valid UTF-8 JSON"},
        {"empty payload", header(1, 0), "payload is not valid UTF-8 JSON"},
        {"header cut short", header(1, 2).substr(0, 5), ""},
    };
    for (const auto& c : cases) {
        sim::FrameReader reader;
        reader.add(c.bytes.data(), c.bytes.size());
        sim::Frame frame;
        const auto result = reader.take(frame);
        if (*c.fault == '\0') {
            EXPECT_EQ(result, sim::FrameReader::Result::NeedMore) << c.name;
            EXPECT_TRUE(reader.holds_partial()) << c.name;
            continue;
        }
        EXPECT_EQ(result, sim::FrameReader::Result::Broken) << c.name;
        EXPECT_EQ(reader.fault(), c.fault) << c.name;
        // Stays broken: later good bytes are not read as frames.
        const std::string good = sim::frame_bytes(sim::Opcode::Frame, "{}");
        reader.add(good.data(), good.size());
        EXPECT_EQ(reader.take(frame), sim::FrameReader::Result::Broken) << c.name;
        EXPECT_FALSE(reader.holds_partial()) << c.name;
    }
}

TEST(SimFrames, BrokenFramesSentOnPurposeSayTheLengthTheyAreTold)
{
    EXPECT_EQ(sim::frame_bytes(7, 0x100000, "{}"), header(7, 0x100000) + "{}");
}

} // namespace
