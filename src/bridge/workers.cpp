#include "bridge/workers.h"

#include "core/wire_format.h"
#include "discovery/discovery.h"
#include "handheld/poller.h"
#include "presence/presence_publisher.h"

Workers::Workers(const Config& config, const PresenceOptions& presenceOptions)
    : discordThread_(runDiscord, config.appID, presenceOptions)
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
}
