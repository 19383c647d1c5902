#pragma once

// Frame headers written out byte by byte, independently of both frame
// codecs, for tests that feed them hand-made or damaged frames.

#include <cstdint>
#include <string>

inline std::string header(uint32_t opcode, uint32_t length)
{
    std::string bytes;
    for (uint32_t value : {opcode, length})
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>((value >> shift) & 0xFF);
    return bytes;
}
