#pragma once

// The id of the running process, as Discord's SET_ACTIVITY wants it
// (process_id_posix.cpp, process_id_win.cpp).

#include <cstdint>

namespace discord_ipc {

int64_t current_process_id();

} // namespace discord_ipc
