// Arbitrary bytes from a server: split into two reads at a position the
// input chooses, and every frame read as the library would (READY, ERROR
// reply, CLOSE). Nothing may crash, leak or allocate what a length claims.
// The same bytes as presence text must come out of fitting as valid UTF-8
// of at most 128 UTF-16 code units.

#include <cstddef>
#include <cstdint>
#include <string>

#include "frame_codec.h"
#include "reply_reader.h"
#include "text_fit.h"

namespace {

void drain(discord_ipc::FrameDecoder& decoder)
{
    discord_ipc::Frame frame;
    while (decoder.next(frame) == discord_ipc::FrameDecoder::Result::Frame) {
        if (frame.opcode == discord_ipc::Opcode::Close)
            discord_ipc::read_close(frame.payload);
        else
            discord_ipc::read_server_frame(frame.payload);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const char* stream = reinterpret_cast<const char*>(data) + 1;
    const std::size_t length = size - 1;
    const std::size_t cut = data[0] % (length + 1);

    discord_ipc::FrameDecoder decoder;
    decoder.feed(stream, cut);
    drain(decoder);
    decoder.feed(stream + cut, length - cut);
    drain(decoder);

    const std::string fitted = discord_ipc::fit_text(std::string(stream, length));
    if (discord_ipc::valid_utf8(fitted) != fitted || discord_ipc::utf16_length(fitted) > discord_ipc::kMaxTextLength)
        __builtin_trap();
    return 0;
}
