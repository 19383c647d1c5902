#include "registration.h"

#include <algorithm>

namespace discord_ipc {

bool is_registrable_id(const std::string& applicationId)
{
    return !applicationId.empty()
        && std::all_of(applicationId.begin(), applicationId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

BackgroundRegistration::BackgroundRegistration(std::string applicationId)
    : thread_([this, id = std::move(applicationId)] { register_launch_handler(id, stop_); })
{
}

BackgroundRegistration::~BackgroundRegistration()
{
    stop_.request();
    thread_.join();
}

} // namespace discord_ipc
