#pragma once

#include "base/asio.h"

#include <string>
#include <vector>

#include "sim_options.h"

// The bytes one connection is sent (empty for --close), with the title given.
std::vector<char> sim_payload(const SimOptions& options, const std::string& title);

// The title for the next connection: --title, or the first line of
// --title-file when that is set and readable.
std::string sim_title(const SimOptions& options);

// Serves every connection on its own, all on the caller's io_context: a
// slow or silent client never holds up the next one, and nothing spins.
// Binding happens in the constructor; it throws asio's system_error when the
// address cannot be used.
class SimServer {
public:
    SimServer(asio::io_context& io, const SimOptions& options);

private:
    void accept_next();

    const SimOptions options_;
    asio::ip::tcp::acceptor acceptor_;
    // After a failed accept (out of descriptors, say) the listener stays
    // readable: the next accept waits a moment instead of spinning.
    asio::steady_timer acceptRetry_;
    bool acceptErrorReported_ = false;
};
