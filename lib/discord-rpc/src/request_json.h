#pragma once

// The JSON payloads the library sends. Always valid JSON in valid UTF-8:
// texts are fitted (text_fit.h) and control characters escaped.

#include <cstdint>
#include <optional>
#include <string>

#include "presence.h"

namespace discord_ipc {

// {"v":1,"client_id":"<id>"}; the id is sent as given, only repaired
// where it is not valid UTF-8.
std::string handshake_json(const std::string& applicationId);

// SET_ACTIVITY for `presence`, or a clear (args holding only the pid) when
// there is none. Empty texts, zero timestamps, empty groups and an unset
// status display are left out.
std::string set_activity_json(const std::optional<Presence>& presence, int64_t pid, uint64_t nonce);

} // namespace discord_ipc
