#include "check/handheld_exchange.h"

#include <cstdio>
#include <optional>

#include <asio.hpp>

#include "core/terminal_text.h"
#include "handheld/tcp_client.h"
#include "handheld/vita_record.h"

namespace {

// The system's text for `error` as part of a sentence: without the full
// stop and line end that Windows ends its texts with, and there with the
// error's number too, which its texts do not give.
std::string error_text(const asio::error_code& error)
{
    std::string text = error.message();
    while (!text.empty() && (text.back() == '.' || text.back() == '\r' || text.back() == '\n' || text.back() == ' '))
        text.pop_back();
#ifdef _WIN32
    text += " (error " + std::to_string(error.value()) + ")";
#endif
    return terminal_safe(text);
}

} // namespace

HandheldAnswer exchange_once(const std::string& host, long timeoutMs)
{
    asio::io_context io;
    TcpClient client(io);
    std::optional<asio::error_code> connected;
    std::optional<ReadResult> read;
    client.async_connect(host, kVitaPort, timeoutMs, [&](const asio::error_code& error) {
        connected = error;
        if (!error)
            client.async_read(ReadRequest{kVitaReadSize, kGameDataSize, kRecordLimit},
                              [&](const ReadResult& result) { read = result; });
    });
    // Both operations end by their own deadlines; the client's deadline
    // actor keeps the io_context busy for its whole life, so it runs only
    // until the exchange has ended.
    while ((!connected || (!*connected && !read)) && io.run_one() > 0) {
    }
    if (connected && *connected == asio::error::timed_out)
        return {std::nullopt, "no connection within " + std::to_string(timeoutMs) + " ms"};
    if (!connected || *connected)
        return {std::nullopt, "cannot connect: " + (connected ? error_text(*connected) : std::string("no answer"))};
    if (!read || !read->success)
        return {std::nullopt, "connected, but it closed or sent nothing within "
                                  + std::to_string(kRecordLimit.count()) + " s"};
    const auto record = vita_record_from(read->buffer);
    if (!record)
        return {std::nullopt, "connected, but it sent " + std::to_string(read->buffer.size())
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
    if (is_home_screen(record))
        return "at the home screen";
    return "Playing: " + terminal_safe(game_title(record)) + " (" + terminal_safe(game_title_id(record)) + ")";
}
