#ifdef _WIN32

#include "process_id.h"

#include <windows.h>

namespace discord_ipc {

int64_t current_process_id()
{
    return static_cast<int64_t>(GetCurrentProcessId());
}

} // namespace discord_ipc

#endif
