#include "console/signal_handler.h"

#include <cstdio>

#include "core/stop.h"
#include "platform/console.h"

void signalHandler(int sig)
{
    char message[64];
    int length = std::snprintf(message, sizeof message, "Caught signal %d, exiting gracefully...\n", sig);
    if (length > 0)
        write_stderr_raw(message, static_cast<std::size_t>(length));
    request_stop();
}
