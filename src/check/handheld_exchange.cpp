#include "check/handheld_exchange.h"

#include <cstdio>
#include <future>
#include <memory>

#include "core/terminal_text.h"
#include "handheld/tcp_client.h"
#include "handheld/vita_record.h"

HandheldAnswer exchange_once(const std::string& host, long timeoutMs)
{
    TcpClient client;
    auto received = std::make_shared<std::promise<ReadResult>>();
    auto result = received->get_future();
    try {
        client.connect_and_read(host, kVitaPort, timeoutMs, ReadRequest{kVitaReadSize, kGameDataSize, kRecordLimit},
                                [received](const ReadResult& read) { received->set_value(read); });
    } catch (const ConnectError& error) {
        if (error.timed_out())
            return {std::nullopt, "no connection within " + std::to_string(timeoutMs) + " ms"};
        return {std::nullopt, "cannot connect: " + terminal_safe(error.what())};
    }
    // The read ends by its own deadline; the extra second only guards
    // against a callback that never comes.
    if (result.wait_for(kRecordLimit + std::chrono::seconds(1)) != std::future_status::ready)
        return {std::nullopt, "connected, but no record came"};
    const ReadResult read = result.get();
    if (!read.success)
        return {std::nullopt, "connected, but it closed or sent nothing within "
                                  + std::to_string(kRecordLimit.count()) + " s"};
    const auto record = vita_record_from(read.buffer);
    if (!record)
        return {std::nullopt, "connected, but it sent " + std::to_string(read.buffer.size())
                                  + " bytes, too few for a record"};
    return {record, ""};
}

std::string describe_record(const GameData& record)
{
    if (game_magic(record) != kGameMagic) {
        char tag[16];
        std::snprintf(tag, sizeof tag, "0x%08X", static_cast<unsigned>(game_magic(record)));
        return std::string("its record's tag is ") + tag + ", not the handheld's 0xCAFECAFE";
    }
    if (game_title_id(record) == "livearea")
        return "at the home screen";
    return "Playing: " + terminal_safe(game_title(record)) + " (" + terminal_safe(game_title_id(record)) + ")";
}
