#include "platform/interrupt.h"

#include <csignal>

#include "core/signal_handler.h"

InterruptWatcher::InterruptWatcher() = default;

InterruptWatcher::~InterruptWatcher() = default;

void InterruptWatcher::start()
{
    std::signal(SIGINT, signalHandler);
    std::signal(SIGTERM, signalHandler);
}
