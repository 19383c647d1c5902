// The frame decoder fed byte strings: whole, cut at every position, and
// broken in the ways a server (or an attacker) can break them.

#include <gtest/gtest.h>

#include "discord/frame_bytes.h"
#include "frame_codec.h"

namespace {

using discord_ipc::DecodeError;
using discord_ipc::encode_frame;
using discord_ipc::Frame;
using discord_ipc::FrameDecoder;
using discord_ipc::Opcode;

struct Decoded {
    std::vector<Frame> frames;
    DecodeError error = DecodeError::None;
    bool partial = false;
};

// Feeds `bytes` in pieces of `step` bytes (0: all at once) and collects what
// comes out.
Decoded decode(const std::string& bytes, std::size_t step = 0)
{
    FrameDecoder decoder;
    Decoded out;
    if (step == 0)
        step = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size(); at += step) {
        decoder.feed(bytes.data() + at, std::min(step, bytes.size() - at));
        Frame frame;
        FrameDecoder::Result result;
        while ((result = decoder.next(frame)) == FrameDecoder::Result::Frame)
            out.frames.push_back(frame);
        if (result == FrameDecoder::Result::Error) {
            out.error = decoder.error();
            break;
        }
    }
    out.partial = decoder.partial();
    return out;
}

TEST(FrameCodec, EncodesHeaderLittleEndianThenPayload)
{
    EXPECT_EQ(encode_frame(Opcode::Close, "{}"), std::string("\x02\x00\x00\x00\x02\x00\x00\x00{}", 10));
    EXPECT_EQ(encode_frame(Opcode::Frame, std::string(300, ' ')).substr(0, 8), header(1, 300));
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<std::pair<Opcode, std::string>> frames; // expected, in order
    DecodeError error;
    bool partial; // bytes of an unfinished frame left over
};

const std::vector<Case>& cases()
{
    const std::string ready = R"({"cmd":"DISPATCH","evt":"READY"})";
    static const std::vector<Case> table = {
        {"one frame", encode_frame(Opcode::Frame, ready), {{Opcode::Frame, ready}}, DecodeError::None, false},
        {"two frames in one read", encode_frame(Opcode::Ping, "{\"a\":1}") + encode_frame(Opcode::Close, "{}"),
         {{Opcode::Ping, "{\"a\":1}"}, {Opcode::Close, "{}"}}, DecodeError::None, false},
        {"header only", header(1, 2), {}, DecodeError::None, true},
        {"payload short of its length", header(1, 10) + "{}", {}, DecodeError::None, true},
        {"length at the cap", header(1, 65536 - 8) + "\"" + std::string(65536 - 10, 'x') + "\"",
         {{Opcode::Frame, "\"" + std::string(65536 - 10, 'x') + "\""}}, DecodeError::None, false},
        {"length over the cap, refused on the header", header(1, 65536 - 7), {}, DecodeError::TooLong, false},
        {"length of 4 GiB", header(1, 0xFFFFFFFF), {}, DecodeError::TooLong, false},
        {"unknown opcode", header(5, 2) + "{}", {}, DecodeError::UnknownOpcode, false},
        {"unknown opcode after a good frame", encode_frame(Opcode::Pong, "{}") + header(0x80000000, 2) + "{}",
         {{Opcode::Pong, "{}"}}, DecodeError::UnknownOpcode, false},
        {"empty payload", header(1, 0), {}, DecodeError::InvalidJson, false},
        {"empty payload of a handshake", header(0, 0), {}, DecodeError::InvalidJson, false},
        {"control frames without a payload read as {}", header(2, 0) + header(3, 0) + header(4, 0),
         {{Opcode::Close, "{}"}, {Opcode::Ping, "{}"}, {Opcode::Pong, "{}"}}, DecodeError::None, false},
        {"payload not JSON", encode_frame(Opcode::Frame, "{\"cmd\":"), {}, DecodeError::InvalidJson, false},
        {"JSON followed by garbage", encode_frame(Opcode::Frame, "{} x"), {}, DecodeError::InvalidJson, false},
        {"JSON followed by a NUL byte", encode_frame(Opcode::Frame, std::string("{}\0", 3)), {},
         DecodeError::InvalidJson, false},
        {"trailing white space", encode_frame(Opcode::Frame, "{} \n"), {{Opcode::Frame, "{} \n"}},
         DecodeError::None, false},
        {"invalid UTF-8 in a string", encode_frame(Opcode::Frame, "{\"a\":\"\xC3\x28\"}"), {},
         DecodeError::InvalidJson, false},
        {"overlong UTF-8 in a string", encode_frame(Opcode::Frame, "{\"a\":\"\xC0\xAF\"}"), {},
         DecodeError::InvalidJson, false},
        {"valid multi-byte UTF-8", encode_frame(Opcode::Frame, "{\"a\":\"\xE2\x82\xAC\xF0\x9F\x8E\xAE\"}"),
         {{Opcode::Frame, "{\"a\":\"\xE2\x82\xAC\xF0\x9F\x8E\xAE\"}"}}, DecodeError::None, false},
    };
    return table;
}

void expect_decoded(const Case& c, const Decoded& got, const std::string& how)
{
    SCOPED_TRACE(std::string(c.name) + ", " + how);
    EXPECT_EQ(got.error, c.error);
    ASSERT_EQ(got.frames.size(), c.frames.size());
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
        EXPECT_EQ(got.frames[i].opcode, c.frames[i].first);
        EXPECT_EQ(got.frames[i].payload, c.frames[i].second);
    }
    EXPECT_EQ(got.partial, c.partial);
}

TEST(FrameCodec, TableFedAtOnce)
{
    for (const Case& c : cases())
        expect_decoded(c, decode(c.bytes), "at once");
}

TEST(FrameCodec, TableFedInEveryPieceSizeGivesTheSameFrames)
{
    for (const Case& c : cases()) {
        if (c.bytes.size() > 200)
            continue; // the long ones are covered at once and in pieces of 7 below
        for (std::size_t step = 1; step < c.bytes.size(); ++step)
            expect_decoded(c, decode(c.bytes, step), "pieces of " + std::to_string(step));
    }
    for (const Case& c : cases())
        expect_decoded(c, decode(c.bytes, 7), "pieces of 7");
}

TEST(FrameCodec, FrameSplitAtEveryPositionComesOutOnce)
{
    const std::string bytes = encode_frame(Opcode::Frame, R"({"evt":"READY"})");
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        FrameDecoder decoder;
        Frame frame;
        decoder.feed(bytes.data(), cut);
        EXPECT_EQ(decoder.next(frame), cut == bytes.size() ? FrameDecoder::Result::Frame
                                                            : FrameDecoder::Result::NeedMore)
            << "cut at " << cut;
        decoder.feed(bytes.data() + cut, bytes.size() - cut);
        if (cut < bytes.size()) {
            EXPECT_EQ(decoder.next(frame), FrameDecoder::Result::Frame) << "cut at " << cut;
        }
        EXPECT_EQ(frame.payload, R"({"evt":"READY"})");
        EXPECT_EQ(decoder.next(frame), FrameDecoder::Result::NeedMore);
    }
}

TEST(FrameCodec, ErrorSticksEvenWhenGoodBytesFollow)
{
    FrameDecoder decoder;
    const std::string bad = header(9, 0);
    const std::string good = encode_frame(Opcode::Frame, "{}");
    decoder.feed(bad.data(), bad.size());
    Frame frame;
    EXPECT_EQ(decoder.next(frame), FrameDecoder::Result::Error);
    decoder.feed(good.data(), good.size());
    EXPECT_EQ(decoder.next(frame), FrameDecoder::Result::Error);
    EXPECT_EQ(decoder.error(), DecodeError::UnknownOpcode);
}

} // namespace
