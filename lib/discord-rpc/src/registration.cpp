#include "registration.h"

#include <algorithm>

#include "discord_rpc.h"

namespace discord_ipc {

bool is_registrable_id(const std::string& applicationId)
{
    return !applicationId.empty()
        && std::all_of(applicationId.begin(), applicationId.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string no_default_handler_message(const std::string& applicationId)
{
    return "xdg-mime could not be run (it comes with xdg-utils), so the launch handler for discord-" + applicationId
        + " links is written but not made their default";
}

BackgroundRegistration::BackgroundRegistration(std::string applicationId, EventQueue& events)
    : thread_([this, &events, id = std::move(applicationId)] {
          if (register_launch_handler(id, stop_) == Registration::RegisteredWithoutDefault)
              events.push(Event{Event::Kind::Errored, {}, DISCORD_ERROR_NO_DEFAULT_HANDLER, no_default_handler_message(id)});
      })
{
}

BackgroundRegistration::~BackgroundRegistration()
{
    stop_.request();
    thread_.join();
}

} // namespace discord_ipc
