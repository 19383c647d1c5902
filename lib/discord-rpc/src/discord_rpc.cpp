// The C API: hands work to the library thread (ipc_client.h) and delivers
// its events on the caller's thread.

#include "discord_rpc.h"

#include <memory>
#include <mutex>

#include "event_queue.h"
#include "ipc_client.h"
#include "presence.h"

namespace {

using discord_ipc::Event;

// Declared before the client, which pushes into it until its thread is
// joined: statics are destroyed in reverse order.
discord_ipc::EventQueue events;

std::mutex apiMutex;
// Guarded by apiMutex:
std::unique_ptr<discord_ipc::IpcClient> client;
DiscordEventHandlers handlers{};
// The first Discord_RunCallbacks after Discord_Initialize delivers nothing,
// so a ready event always comes from a later call, however fast the
// handshake was.
bool firstRunPending = false;

void deliver(const Event& event)
{
    switch (event.kind) {
    case Event::Kind::Ready:
        if (handlers.ready) {
            const DiscordUser user{event.user.userId.c_str(), event.user.username.c_str(),
                                   event.user.discriminator.c_str(), event.user.avatar.c_str()};
            handlers.ready(&user);
        }
        break;
    case Event::Kind::Disconnected:
        if (handlers.disconnected)
            handlers.disconnected(event.code, event.message.c_str());
        break;
    case Event::Kind::Errored:
        if (handlers.errored)
            handlers.errored(event.code, event.message.c_str());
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
    handlers = eventHandlers ? *eventHandlers : DiscordEventHandlers{};
    events.clear();
    firstRunPending = true;
    client = std::make_unique<discord_ipc::IpcClient>(applicationId ? applicationId : "", autoRegister != 0, events);
}

void Discord_Shutdown(void)
{
    std::lock_guard<std::mutex> lock(apiMutex);
    client.reset();
    events.clear();
    handlers = DiscordEventHandlers{};
}

void Discord_RunCallbacks(void)
{
    std::lock_guard<std::mutex> lock(apiMutex);
    if (!client)
        return;
    if (firstRunPending) {
        firstRunPending = false;
        return;
    }
    for (const Event& event : events.take_all())
        deliver(event);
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
