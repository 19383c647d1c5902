#pragma once

// The IPC frame as the stand-in reads and writes it: an 8-byte header
// (opcode, payload length; uint32 little-endian each), then the JSON
// payload. Written apart from the library's own codec, so that a framing
// fault on one side shows up against the other instead of cancelling out.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace sim {

enum class Opcode : uint32_t { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

struct Frame {
    Opcode opcode;
    std::string payload;
};

// Largest frame taken from a client, header included.
constexpr std::size_t kMaxFrameBytes = 64 * 1024;

// A frame whose header says `length`, whatever the payload's size: for
// sending broken frames on purpose.
std::string frame_bytes(uint32_t opcode, uint32_t length, std::string_view payload);
// A well-formed frame.
std::string frame_bytes(Opcode opcode, std::string_view payload);

// Collects a client's bytes and hands out whole frames. After a fault it
// hands out nothing more: the stream cannot be resynchronised.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Broken };

    void add(const char* bytes, std::size_t size);
    Result take(Frame& frame);
    // Why the stream broke, in the words of Discord's CLOSE 1003.
    const std::string& fault() const { return fault_; }
    // True while part of a frame waits for the rest.
    bool holds_partial() const { return !pending_.empty(); }

private:
    Result fail(const char* why);

    std::string pending_;
    std::string fault_;
};

} // namespace sim
