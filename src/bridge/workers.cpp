#include "bridge/workers.h"

#include "core/wire_format.h"
#include "discovery/discovery.h"
#include "handheld/poller.h"
#include "platform/state_dir.h"
#include "presence/presence_publisher.h"

namespace {

std::unique_ptr<ArtLookup> art_lookup_for(const PresenceOptions& options)
{
    if (options.artKey.empty())
        return nullptr;
    return std::make_unique<ArtLookup>(options.artKey, art_service_from_environment(), state_directory());
}

PresenceOptions with_art(PresenceOptions options, ArtSource* art)
{
    options.art = art;
    return options;
}

} // namespace

Workers::Workers(const Config& config, const PresenceOptions& presenceOptions)
    : art_(art_lookup_for(presenceOptions)),
      discordThread_(runDiscord, config.appID, config.updateTimer, with_art(presenceOptions, art_.get()))
{
    // vitaIP=auto: discovery finds the handheld and hands the poller its address.
    HostSource hostOf{[host = config.vitaIP] { return host; }, {}, {}};
    if (discovery_requested(config.vitaIP)) {
        announce_discovery();
        discoveryThread_ = std::thread(runDiscovery, config.updateTimer);
        hostOf = discovered_host_source();
    }
    vitaThread_ = std::thread(runVita, hostOf, kVitaPort, config.vitaTimeout, config.updateTimer);
}

Workers::~Workers()
{
    join();
}

void Workers::join()
{
    for (std::thread* thread : {&discordThread_, &vitaThread_, &discoveryThread_})
        if (thread->joinable())
            thread->join();
    art_.reset();
}
