#include "process_id.h"

#include <unistd.h>

namespace discord_ipc {

int64_t current_process_id()
{
    return static_cast<int64_t>(getpid());
}

} // namespace discord_ipc
