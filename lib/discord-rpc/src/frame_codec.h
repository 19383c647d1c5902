#pragma once

// The IPC frame: an 8-byte header (opcode, payload length; both uint32
// little-endian) followed by the UTF-8 JSON payload, no terminator.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace discord_ipc {

enum class Opcode : uint32_t { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

constexpr std::size_t kHeaderSize = 8;
// Largest frame accepted from a peer, header included.
constexpr std::size_t kMaxFrameSize = 64 * 1024;

struct Frame {
    Opcode opcode;
    std::string payload;
};

// Header and payload as one buffer, so that they go out in one write.
std::string encode_frame(Opcode opcode, std::string_view payload);

enum class DecodeError { None, TooLong, UnknownOpcode, InvalidJson };

const char* describe(DecodeError error);

// Splits a byte stream into frames. Pure: bytes in, frames or an error out.
// Bytes may arrive cut at any position; a frame is handed out once it is
// whole. Every payload handed out is valid JSON: a CLOSE, PING or PONG
// without one is handed out with "{}", any other empty payload is an error.
// A length over the cap is refused as soon as the header is there, before
// anything is allocated for it. After an error the decoder stays
// failed: the stream cannot be resynchronised.
class FrameDecoder {
public:
    enum class Result { Frame, NeedMore, Error };

    void feed(const char* bytes, std::size_t size);
    Result next(Frame& frame);
    DecodeError error() const { return error_; }
    // True while part of a frame waits for more bytes.
    bool partial() const { return !buffer_.empty(); }

private:
    std::string buffer_;
    DecodeError error_ = DecodeError::None;
};

// True when `payload` is one JSON value in valid UTF-8.
bool is_valid_json(std::string_view payload);

} // namespace discord_ipc
