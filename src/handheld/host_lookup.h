#pragma once

// Name lookup that a client can walk away from. The system's resolver
// cannot be interrupted and may take many seconds when a name server does
// not answer, so a lookup of a name runs on a detached thread of its own
// that holds nothing but its own copies and the gate; a client that is
// closing shuts the gate and never waits for it.

#include "base/asio.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using Endpoints = std::vector<asio::ip::tcp::endpoint>;
using LookupHandler = std::function<void(const asio::error_code&, const Endpoints&)>;

// Where finished lookups are delivered: the owner's io_context, until the
// owner closes the gate before that io_context goes.
class LookupGate {
public:
    explicit LookupGate(asio::io_context& io) : io_(&io) {}

    // From now on nothing is delivered any more.
    void close();

    // Posts `handler` to the io_context, unless the gate is closed.
    void deliver(std::function<void()> handler);

private:
    std::mutex mutex_;
    asio::io_context* io_; // null once closed
};

// Finds the endpoints of `host` on `port` and hands them to `handler`: at
// once, on the calling thread, for a numeric address; for a name, later, on
// the gate's io_context (with an error when no thread can be started for
// it), or never when the gate has been closed first.
void look_up(const std::shared_ptr<LookupGate>& gate, const std::string& host, int port, LookupHandler handler);
