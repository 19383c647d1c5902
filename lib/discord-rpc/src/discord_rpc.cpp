// The C API: hands work to the library thread (ipc_client.h) and delivers
// its events on the caller's thread.

#include "discord_rpc.h"

#include <memory>
#include <mutex>

#include "event_queue.h"
#include "ipc_client.h"
#include "presence.h"
#include "registration.h"

namespace {

using discord_ipc::Event;

// Declared before the client, which pushes into it until its thread is
// joined: statics are destroyed in reverse order.
discord_ipc::EventQueue events;

std::mutex apiMutex;
// Guarded by apiMutex:
std::unique_ptr<discord_ipc::IpcClient> client;
std::unique_ptr<discord_ipc::BackgroundRegistration> registration;
DiscordEventHandlers handlers{};
// The first Discord_RunCallbacks after Discord_Initialize delivers nothing,
// so a ready event always comes from a later call, however fast the
// handshake was.
bool firstRunPending = false;

// Called without apiMutex held, so that a handler may call into the API.
void deliver(const Event& event, const DiscordEventHandlers& to)
{
    switch (event.kind) {
    case Event::Kind::Ready:
        if (to.ready) {
            const DiscordUser user{event.user.userId.c_str(), event.user.username.c_str(),
                                   event.user.discriminator.c_str(), event.user.avatar.c_str()};
            to.ready(&user);
        }
        break;
    case Event::Kind::Disconnected:
        if (to.disconnected)
            to.disconnected(event.code, event.message.c_str());
        break;
    case Event::Kind::Errored:
        if (to.errored)
            to.errored(event.code, event.message.c_str());
        break;
    case Event::Kind::PresenceAccepted:
        if (to.presenceAccepted)
            to.presenceAccepted();
        break;
    }
}

} // namespace

extern "C" {

void Discord_Initialize(const char* applicationId, DiscordEventHandlers* eventHandlers, int autoRegister,
                        const char* /*optionalSteamId*/)
{
    std::lock_guard<std::mutex> lock(apiMutex);
    if (client)
        return;
    const std::string id = applicationId ? applicationId : "";
    handlers = eventHandlers ? *eventHandlers : DiscordEventHandlers{};
    events.clear();
    firstRunPending = true;
    client = std::make_unique<discord_ipc::IpcClient>(id, events);
    if (autoRegister && discord_ipc::is_registrable_id(id))
        registration = std::make_unique<discord_ipc::BackgroundRegistration>(id, events);
}

void Discord_Shutdown(void)
{
    std::lock_guard<std::mutex> lock(apiMutex);
    registration.reset();
    client.reset();
    events.clear();
    handlers = DiscordEventHandlers{};
}

void Discord_RunCallbacks(void)
{
    uint64_t upTo;
    {
        std::lock_guard<std::mutex> lock(apiMutex);
        if (!client)
            return;
        if (firstRunPending) {
            firstRunPending = false;
            return;
        }
        upTo = events.last_number();
    }
    // One event at a time, each with the handlers in force at that moment:
    // a handler may shut down (the rest are dropped with the queue) or run
    // callbacks itself (which delivers the next ones, in order).
    for (;;) {
        std::optional<Event> event;
        DiscordEventHandlers current;
        {
            std::lock_guard<std::mutex> lock(apiMutex);
            event = events.take_oldest(upTo);
            current = handlers;
        }
        if (!event)
            return;
        deliver(*event, current);
    }
}

void Discord_SetEventWake(DiscordEventWake wake, void* context)
{
    // The queue outlives every initialise and shutdown, and so does this.
    events.set_wake(wake, context);
}

void Discord_UpdatePresence(const DiscordRichPresence* presence)
{
    std::lock_guard<std::mutex> lock(apiMutex);
    if (!client)
        return;
    if (presence)
        client->set_presence(discord_ipc::copy_presence(*presence));
    else
        client->set_presence(std::nullopt);
}

void Discord_ClearPresence(void)
{
    std::lock_guard<std::mutex> lock(apiMutex);
    if (client)
        client->set_presence(std::nullopt);
}

} // extern "C"
