#include "handheld/poller.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <mutex>
#include <optional>

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/stop.h"
#include "core/wait_limit.h"
#include "handheld/vita_record.h"

namespace {

// Serialises the poller's connect with the callback's disconnect of the one
// client, so a connect never meets a socket that is being closed.
std::mutex clientLock;

// Connects once and starts the read of the record, with on_newVitaMessage
// as its callback; false when the attempt failed, with `timedOut` telling
// whether it ran into its time limit. The link is marked up on the client's
// worker as soon as it is connected, before the read starts, so the read's
// report always comes after it. clientLock is held across the connect, so
// the read callback must never wait for it while a connect can be waiting
// for the worker: it takes it only to close a connection that is still
// open (then a connect throws at once, "still connected").
bool connect_to_vita(TcpClient& client, const std::string& host, int port, long timeoutMs, long pauseMs,
                     bool& timedOut)
{
    std::lock_guard<std::mutex> lock(clientLock);
    try {
        const ReadRequest record{kVitaReadSize, kGameDataSize, vita_read_deadline(pauseMs)};
        client.connect_and_read(
            host, port, timeoutMs, record, [&client](const ReadResult& result) { on_newVitaMessage(client, result); },
            [] {
                if (!vitaOk.exchange(true))
                    note_change();
            });
        return true;
    } catch (const ConnectError& error) {
        timedOut = error.timed_out();
        return false;
    }
}

// The link went down: nothing of it is shown or published any more.
// Readers hear of it once, not at every pass that finds it still down.
void link_down()
{
    const bool hadRecord = vitaRecord.exchange(false);
    const bool wasUp = vitaOk.exchange(false);
    if (hadRecord || wasUp)
        note_change();
}

// Closes a connection whose read brought bytes, under clientLock, so that it
// never meets the next connect.
void close_connection(TcpClient& client)
{
    std::lock_guard<std::mutex> lock(clientLock);
    client.disconnect();
}

// The start time is the moment the first record with this title arrived;
// later records with the same title keep it, across lost links too. The
// handheld answers the same record pass after pass: readers hear only of a
// record that differs, or of the first of a link.
void store_record(const GameData& record)
{
    bool changed = !vitaOk.exchange(true);
    {
        std::lock_guard<std::mutex> lock(gameLock);
        if (gameStartTime == 0 || game_title(record) != game_title(game))
            gameStartTime = static_cast<std::int64_t>(std::time(nullptr));
        changed = changed || std::memcmp(&game, &record, sizeof record) != 0;
        game = record;
        gameHomeScreen = is_home_screen(record);
    }
    changed = !vitaRecord.exchange(true) || changed;
    vitaMisses.store(0);
    if (changed)
        note_change();
}

// The status screen reports it; this thread writes nothing itself. The
// count moves before the change is told, so the frame it wakes sees it.
void report_lost_link()
{
    vitaLinkLosses.fetch_add(1);
    vitaMisses.fetch_add(1);
    link_down();
}

// Waits out what is left of a pass that began at `started`.
void pause_rest_of_pass(std::chrono::steady_clock::time_point started, long pauseMs)
{
    const auto elapsed = std::chrono::steady_clock::now() - started;
    pause_ms(pause_left_ms(pauseMs, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count()));
}

} // namespace

long pause_left_ms(long pauseMs, long long elapsedMs)
{
    if (pauseMs <= 0 || elapsedMs >= pauseMs)
        return 0;
    return elapsedMs <= 0 ? pauseMs : pauseMs - static_cast<long>(elapsedMs);
}

std::chrono::milliseconds vita_read_deadline(long pauseMs)
{
    constexpr long kShortestMs = 15000;
    if (pauseMs <= kShortestMs / 3)
        return std::chrono::milliseconds(kShortestMs);
    // Three of the longest pauses are still one longest wait.
    return wait_ms(pauseMs > kLongestWaitMs / 3 ? kLongestWaitMs : 3LL * pauseMs);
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
            link_down();
            pause_rest_of_pass(started, pauseMs);
            continue;
        }
        bool timedOut = false;
        if (!connect_to_vita(client, host, port, timeoutMs, pauseMs, timedOut)) {
            link_down();
            vitaMisses.fetch_add(1);
            // A silent host has used up its time already; anything that fails
            // at once waits out the rest of the pause instead of spinning.
            if (!timedOut)
                pause_rest_of_pass(started, pauseMs);
            continue;
        }
        pause_ms(pauseMs);
    }
}

void on_newVitaMessage(TcpClient& client, const ReadResult& result)
{
    // A failed read has closed the connection already.
    if (result.success)
        close_connection(client);
    const auto record = result.success ? vita_record_from(result.buffer) : std::nullopt;
    if (record)
        store_record(*record);
    else
        report_lost_link();
}
