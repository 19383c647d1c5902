#include "bridge/workers.h"

#include "bridge/publisher_thread.h"
#include "core/sharing_pause.h"
#include "core/wire_format.h"
#include "discovery/discovery.h"
#include "handheld/poller.h"
#include "platform/state_dir.h"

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
    : art_(art_lookup_for(presenceOptions))
{
    // The pause is read before the publisher starts, so a paused game is
    // never shown for a moment.
    load_sharing_pause();
    // history=no: no journal is opened, nothing written.
    std::optional<HistoryOptions> history;
    const std::string journal = journal_path();
    if (config.history && !journal.empty())
        history = HistoryOptions{journal, config.historyHidden, config.games};
    discordThread_ = std::thread(runDiscord, config.appID, with_art(presenceOptions, art_.get()), history);
    // vitaIP=auto: discovery finds the handheld and hands the poller its address.
    HostSource hostOf;
    hostOf.next = [host = config.vitaIP] { return host; };
    if (discovery_requested(config.vitaIP)) {
        announce_discovery();
        discovery_ = std::make_unique<Discovery>(config.updateTimer);
        discoveryThread_ = std::thread([this] { discovery_->run(); });
        hostOf = discovery_->host_source();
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
