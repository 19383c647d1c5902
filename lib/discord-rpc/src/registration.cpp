#include "registration.h"

#include <algorithm>

namespace discord_ipc {

bool is_registrable_id(const std::string& applicationId)
{
    return !applicationId.empty()
        && std::all_of(applicationId.begin(), applicationId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

} // namespace discord_ipc
