#pragma once

#include <chrono>
#include <string>

#include "core/wait_limit.h"
#include "handheld/host_source.h"
#include "handheld/tcp_client.h"

// The handheld poller's thread body. While `work` is true: connect to the
// host that `hostOf` names, on `port`, within `timeoutMs` (0 or less: no
// limit of our own), set `vitaOk`, ask for one read of the record (kVitaReadSize bytes at most,
// gathered until kGameDataSize have arrived, the peer closes or
// vita_read_deadline passes) with on_newVitaMessage as its callback, and
// pause vita_pause_ms(pauseMs) from there. The thread runs the connection
// itself: the connect, the read and its callback, and the pauses all run on
// it, one at a time, so the record of a read is stored during the pause.
// A failed connect clears `vitaOk`; the next attempt starts at once after one
// that ran into `timeoutMs`, otherwise a pause after the failed one started,
// so an unreachable handheld or an unresolvable name costs no CPU. A pass
// that finds the previous pass's read still waiting for its record clears
// `vitaOk` and waits another pause. A stop ends a pause, a connect or a read
// at once. Every failed pass (a failed connect, a read that brings no
// record, or, with discovery on, a record without the handheld's tag) adds
// one to the link's `misses`; a stored record sets it back to 0. With a source
// that follows the handheld (host_source.h), a connect given up because the
// source names another host is no failed pass: the link stays as it was and
// the next pass, at the new host, starts at once. Such a source is asked
// first about a failed pass (a failed connect or a record that is not the
// handheld's): when it finds the handheld elsewhere within a connect limit
// of the pass's start, the link stays up and the next pass, there, starts
// at once; only otherwise is the link down.
void runVita(const HostSource& hostOf, int port, long timeoutMs, long pauseMs);

// The poller's pause for a configured `pauseMs`: never shorter than
// kShortestPauseMs (wait_limit.h), so that no value makes it poll the
// handheld's small service in a tight loop, and within wait_ms's bound.
std::chrono::milliseconds vita_pause_ms(long pauseMs);

// How long the read of one connection may take: the larger of 15 s and three
// pauses of `pauseMs`, within wait_ms's bound. The service answers within
// milliseconds; a peer that holds the connection open without sending is
// left once it has passed, so the next pass can connect again. A record
// slower than the pause still gets through.
std::chrono::milliseconds vita_read_deadline(long pauseMs);

// What one read brought the pass.
enum class VitaRead {
    stored,         // the handheld's record, now in `game`
    lostLink,       // no record: the connection ended without one
    notTheHandheld, // with discovery on, a record without the handheld's tag
};

// The read's completion, on the poller thread: a short dispatcher. Bytes
// that carry a record (see vita_record.h) close the connection and are
// stored in the link record (shared_state.h): `vitaOk` and `hasRecord` set,
// `game` replaced. With discovery on (vitaIP=auto), a record without the
// handheld's tag is no handheld's: it is not stored. Anything else (no
// bytes: the client has disconnected itself; too few for a record) is a
// lost link. The caller reports the two failures: a lost link clears
// `vitaOk` and `hasRecord`, keeps `game` and moves `linkLosses` on, which
// the status screen reports as "Client disconnected"; a record that is not
// the handheld's is a failed pass.
VitaRead on_newVitaMessage(TcpClient& client, const ReadResult& result);
