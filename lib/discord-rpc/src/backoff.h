#pragma once

// The delay before the next connection attempt: 0.5 s, roughly doubling
// with random jitter up to 60 s; back to the start once a connection has
// proved itself (IpcClient::kProvenAfter).

#include <chrono>
#include <cstdint>
#include <random>

namespace discord_ipc {

class Backoff {
public:
    static constexpr std::chrono::milliseconds kFirst{500};
    static constexpr std::chrono::milliseconds kMax{60000};

    explicit Backoff(uint32_t seed);

    // The delay to wait now; each call lengthens the next one.
    std::chrono::milliseconds next();
    void reset();

private:
    std::chrono::milliseconds current_ = kFirst;
    std::minstd_rand random_;
};

} // namespace discord_ipc
