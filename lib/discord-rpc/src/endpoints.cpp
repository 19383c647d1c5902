// Discord_TryEndpoints: the transport's list of places, each tried once.

#include "discord_rpc.h"

#include "transport.h"

extern "C" void Discord_TryEndpoints(DiscordEndpointVisitor visit, void* context)
{
    for (const std::string& name : discord_ipc::endpoint_names()) {
        const bool answered = discord_ipc::endpoint_accepts(name);
        if (visit)
            visit(name.c_str(), answered ? 1 : 0, context);
    }
}
