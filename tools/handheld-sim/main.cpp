// orvantel-handheld-sim: a stand-in for the handheld's status service, for
// trying the program without a handheld and for the tests.

#include "base/asio.h"

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "core/terminal_text.h"
#include "platform/console.h"
#include "sim_server.h"

int main(int argc, char** argv)
{
    std::string error;
    const auto options = parse_sim_options(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "orvantel-handheld-sim: %s\n%s", terminal_safe(error).c_str(), sim_usage().c_str());
        return 2;
    }
    if (options->help) {
        write_standard_stream(StandardStream::output, sim_usage());
        return 0;
    }

    asio::io_context io;
    asio::signal_set stopSignals(io, SIGINT, SIGTERM);
    stopSignals.async_wait([&io](const asio::error_code&, int) { io.stop(); });

    const std::string where = terminal_safe(options->listen) + ":" + std::to_string(options->port);
    try {
        SimServer server(io, *options);
        write_standard_stream(StandardStream::output, "Listening on " + where + "\n");
        io.run();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "orvantel-handheld-sim: cannot listen on %s: %s\n", where.c_str(), failure.what());
        return 1;
    }
    return 0;
}
