#include "core/signal_handler.h"

#include <string>

#include "core/output_sink.h"
#include "core/change_signal.h"

void signalHandler(int sig)
{
    post_message("Caught signal " + std::to_string(sig) + ", exiting gracefully...");
    request_stop();
}
