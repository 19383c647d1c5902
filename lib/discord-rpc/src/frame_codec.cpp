#include "frame_codec.h"

#include <rapidjson/encodings.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include "json_parse.h"

namespace discord_ipc {

namespace {

void put_uint32(std::string& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out += static_cast<char>((value >> shift) & 0xFF);
}

uint32_t get_uint32(const char* bytes)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    return value;
}

bool is_control(Opcode opcode)
{
    return opcode == Opcode::Close || opcode == Opcode::Ping || opcode == Opcode::Pong;
}

} // namespace

std::string encode_frame(Opcode opcode, std::string_view payload)
{
    std::string frame;
    frame.reserve(kHeaderSize + payload.size());
    put_uint32(frame, static_cast<uint32_t>(opcode));
    put_uint32(frame, static_cast<uint32_t>(payload.size()));
    frame.append(payload);
    return frame;
}

const char* describe(DecodeError error)
{
    switch (error) {
    case DecodeError::None: return "no error";
    case DecodeError::TooLong: return "frame longer than 64 KiB";
    case DecodeError::UnknownOpcode: return "unknown opcode";
    case DecodeError::InvalidJson: return "payload is not valid UTF-8 JSON";
    }
    return "unknown error";
}

bool is_valid_json(std::string_view payload)
{
    rapidjson::MemoryStream stream(payload.data(), payload.size());
    rapidjson::BaseReaderHandler<> ignore;
    rapidjson::Reader reader;
    // Stops after one value; anything but white space after it is an error.
    if (reader.Parse<kJsonParseFlags | rapidjson::kParseStopWhenDoneFlag>(stream, ignore)
            .IsError())
        return false;
    for (std::size_t i = stream.Tell(); i < payload.size(); ++i)
        if (payload[i] != ' ' && payload[i] != '\t' && payload[i] != '\n' && payload[i] != '\r')
            return false;
    return true;
}

void FrameDecoder::feed(const char* bytes, std::size_t size)
{
    if (error_ == DecodeError::None)
        buffer_.append(bytes, size);
}

FrameDecoder::Result FrameDecoder::next(Frame& frame)
{
    if (error_ != DecodeError::None)
        return Result::Error;
    if (buffer_.size() < kHeaderSize)
        return Result::NeedMore;

    const uint32_t opcode = get_uint32(buffer_.data());
    const uint32_t length = get_uint32(buffer_.data() + 4);
    if (opcode > static_cast<uint32_t>(Opcode::Pong))
        error_ = DecodeError::UnknownOpcode;
    else if (length > kMaxFrameSize - kHeaderSize)
        error_ = DecodeError::TooLong;
    if (error_ != DecodeError::None) {
        buffer_.clear();
        return Result::Error;
    }
    if (buffer_.size() - kHeaderSize < length)
        return Result::NeedMore;

    std::string payload = buffer_.substr(kHeaderSize, length);
    buffer_.erase(0, kHeaderSize + length);
    // A control frame may come without a payload; it says nothing more than
    // an empty object would.
    if (payload.empty() && is_control(static_cast<Opcode>(opcode)))
        payload = "{}";
    if (!is_valid_json(payload)) {
        error_ = DecodeError::InvalidJson;
        buffer_.clear();
        return Result::Error;
    }
    frame.opcode = static_cast<Opcode>(opcode);
    frame.payload = std::move(payload);
    return Result::Frame;
}

} // namespace discord_ipc
