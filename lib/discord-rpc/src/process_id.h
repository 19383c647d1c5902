#pragma once

// The running process's id, as Discord wants it in SET_ACTIVITY
// (process_id_posix.cpp, process_id_win.cpp).

#include <cstdint>

namespace discord_ipc {

int64_t current_process_id();

} // namespace discord_ipc
