#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "handheld/tcp_client.h"

// Where the poller connects on each pass: a constant (the configured vitaIP)
// or discovery's address in use. It may wait for a host; empty means none
// is known (the pass is then skipped, `vitaOk` false). Called on the
// poller thread at the start of every pass.
using HostSource = std::function<std::string()>;

// The handheld poller's thread body. While `work` is true: connect to
// the host that `hostOf` names, on `port`, within `timeoutMs` (0 or less: no limit of our own), set
// `vitaOk`, ask for one read of the record (kVitaReadSize bytes at most,
// gathered until kGameDataSize have arrived, the peer closes or
// vita_read_deadline passes) with on_newVitaMessage as its callback, and
// pause `pauseMs`. A failed connect clears `vitaOk`; the next attempt starts
// at once after one that ran into `timeoutMs`, otherwise no sooner than
// `pauseMs` after the failed one started, so an unreachable handheld or an
// unresolvable name costs no CPU. A stop ends a pause or a connect at once.
// Every failed pass (a failed connect or a read that brings nothing) adds
// one to `vitaMisses`; a record sets it back to 0.
void runVita(const HostSource& hostOf, int port, long timeoutMs, long pauseMs);

// What is left of a pause of `pauseMs` after `elapsedMs` have passed: never
// negative, and zero for a pause of zero or less, whatever the values.
long pause_left_ms(long pauseMs, long long elapsedMs);

// How long the read of one connection may take: the larger of 15 s and three
// pauses of `pauseMs`, within wait_ms's bound. The service answers within
// milliseconds; a peer that holds the connection open without sending is
// left once it has passed, so the next pass can connect again. A record
// slower than the pause still gets through.
std::chrono::milliseconds vita_read_deadline(long pauseMs);

// The read's completion, on the client's worker thread: a short dispatcher
// that writes nothing itself. Bytes that carry a record (see vita_record.h)
// close the connection, set `vitaOk` and `vitaRecord` and replace `game`.
// Anything else (no bytes: the client has disconnected itself; too few for
// a record) is a lost link: `vitaOk` and `vitaRecord` are cleared, `game`
// keeps the previous record and `vitaLinkLosses` moves on, which the status
// screen reports as "Client disconnected".
void on_newVitaMessage(TcpClient& client, const ReadResult& result);
