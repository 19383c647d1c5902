// What the transport does alike on every platform.

#include "transport.h"

namespace discord_ipc {

void Transport::stop()
{
    stopped_.store(true);
    wake();
}

const std::string& Transport::wake_failure() const
{
    return wakeFailure_;
}

} // namespace discord_ipc
