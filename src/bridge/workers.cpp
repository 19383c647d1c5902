#include "bridge/workers.h"

#include "core/wire_format.h"
#include "handheld/poller.h"
#include "presence/presence_publisher.h"

Workers::Workers(const Config& config, const PresenceOptions& presenceOptions)
    : discordThread_(runDiscord, config.appID, config.updateTimer, presenceOptions)
    , vitaThread_(runVita, config.vitaIP, kVitaPort, config.vitaTimeout, config.updateTimer)
{
}

Workers::~Workers()
{
    join();
}

void Workers::join()
{
    if (discordThread_.joinable())
        discordThread_.join();
    if (vitaThread_.joinable())
        vitaThread_.join();
}
