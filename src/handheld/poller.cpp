#include "handheld/poller.h"

#include <chrono>
#include <climits>
#include <mutex>

#include "core/shared_state.h"
#include "core/stop.h"
#include "handheld/vita_record.h"
#include "platform/console.h"

namespace {

// Serialises the poller's connect with the callback's disconnect of the one
// client, so a connect never meets a socket that is being closed.
std::mutex clientLock;

// Connects once; false when the attempt failed, with `timedOut` telling
// whether it ran into its time limit.
bool connect_to_vita(TcpClient& client, const std::string& host, int port, long timeoutMs, bool& timedOut)
{
    std::lock_guard<std::mutex> lock(clientLock);
    try {
        client.connect(host, port, timeoutMs);
        return true;
    } catch (const ConnectError& error) {
        timedOut = error.timed_out();
        return false;
    }
}

long remaining_ms(std::chrono::steady_clock::time_point since, long pauseMs)
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since);
    return pauseMs - static_cast<long>(elapsed.count());
}

} // namespace

std::chrono::milliseconds vita_read_deadline(long pauseMs)
{
    constexpr long kShortestMs = 15000;
    if (pauseMs <= kShortestMs / 3)
        return std::chrono::milliseconds(kShortestMs);
    const long threePauses = pauseMs > LONG_MAX / 3 ? LONG_MAX : 3 * pauseMs;
    return std::chrono::milliseconds(threePauses);
}

void runVita(const HostSource& hostOf, int port, long timeoutMs, long pauseMs)
{
    TcpClient client;
    // Ends a connect in progress when the program stops; pause_ms ends the pauses.
    StopListener stopConnects([&client] { client.cancel_connects(); });

    while (work.load()) {
        const auto started = std::chrono::steady_clock::now();
        const std::string host = hostOf();
        if (host.empty()) {
            vitaOk.store(false);
            pause_ms(remaining_ms(started, pauseMs));
            continue;
        }
        bool timedOut = false;
        if (!connect_to_vita(client, host, port, timeoutMs, timedOut)) {
            vitaOk.store(false);
            vitaMisses.fetch_add(1);
            // A silent host has used up its time already; anything that fails
            // at once waits out the rest of the pause instead of spinning.
            if (!timedOut)
                pause_ms(remaining_ms(started, pauseMs));
            continue;
        }
        vitaOk.store(true);
        const ReadRequest record{kVitaReadSize, kGameDataSize, vita_read_deadline(pauseMs)};
        client.async_read(record, [&client](const ReadResult& result) { on_newVitaMessage(client, result); });
        pause_ms(pauseMs);
    }
}

void on_newVitaMessage(TcpClient& client, const ReadResult& result)
{
    if (!result.success) {
        write_stdout("Client disconnected\n");
        vitaOk.store(false);
        vitaMisses.fetch_add(1);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(clientLock);
        client.disconnect();
    }
    vitaOk.store(true);
    vitaMisses.store(0);
    const GameData record = vita_record_from(result.buffer);
    std::lock_guard<std::mutex> lock(gameLock);
    game = record;
}
