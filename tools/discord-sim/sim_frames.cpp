#include "sim_frames.h"

#include <rapidjson/document.h>

namespace sim {

namespace {

constexpr std::size_t kHeaderBytes = 8;

uint32_t little_endian_at(const std::string& bytes, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(bytes[at + i])); };
    return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

void append_little_endian(std::string& out, uint32_t value)
{
    const char bytes[4] = {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF),
                           static_cast<char>(value >> 16 & 0xFF), static_cast<char>(value >> 24 & 0xFF)};
    out.append(bytes, sizeof bytes);
}

// One JSON value in valid UTF-8 with nothing but white space around it.
// JSON never holds a raw NUL byte, and the parser would take one for the
// end of the text, so it is refused first.
bool is_json(const std::string& payload)
{
    if (payload.find('\0') != std::string::npos)
        return false;
    rapidjson::Document document;
    document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(payload.data(),
                                                                                           payload.size());
    return !document.HasParseError();
}

} // namespace

std::string frame_bytes(uint32_t opcode, uint32_t length, std::string_view payload)
{
    std::string bytes;
    append_little_endian(bytes, opcode);
    append_little_endian(bytes, length);
    bytes.append(payload);
    return bytes;
}

std::string frame_bytes(Opcode opcode, std::string_view payload)
{
    return frame_bytes(static_cast<uint32_t>(opcode), static_cast<uint32_t>(payload.size()), payload);
}

void FrameReader::add(const char* bytes, std::size_t size)
{
    if (fault_.empty())
        pending_.append(bytes, size);
}

FrameReader::Result FrameReader::take(Frame& frame)
{
    if (!fault_.empty())
        return Result::Broken;
    if (pending_.size() < kHeaderBytes)
        return Result::NeedMore;
    const uint32_t opcode = little_endian_at(pending_, 0);
    const uint32_t length = little_endian_at(pending_, 4);
    if (opcode > static_cast<uint32_t>(Opcode::Pong))
        return fail("unknown opcode");
    // Checked before waiting for the payload, so that a lying length never
    // makes the stand-in collect 4 GiB.
    if (length > kMaxFrameBytes - kHeaderBytes)
        return fail("frame longer than 64 KiB");
    if (pending_.size() < kHeaderBytes + length)
        return Result::NeedMore;
    std::string payload = pending_.substr(kHeaderBytes, length);
    pending_.erase(0, kHeaderBytes + length);
    if (!is_json(payload))
        return fail("payload is not valid UTF-8 JSON");
    frame = Frame{static_cast<Opcode>(opcode), std::move(payload)};
    return Result::Frame;
}

FrameReader::Result FrameReader::fail(const char* why)
{
    fault_ = why;
    pending_.clear();
    return Result::Broken;
}

} // namespace sim
