#pragma once

#include <asio.hpp>

// Turns on TCP keepalive with short timers on a connected socket: the first
// probe after 10 s of silence, then one every 5 s, and the connection fails
// after 3 unanswered probes. A peer that vanished without closing (powered
// off, out of range) is then noticed within about 25 s instead of never; a
// peer that is alive answers the probes and is never cut off. Best effort
// (keepalive_posix.cpp, keepalive_win.cpp).
void enable_keepalive(asio::ip::tcp::socket& socket);
