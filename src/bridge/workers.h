#pragma once

#include <memory>
#include <thread>

#include "art/art_lookup.h"
#include "core/config.h"
#include "discovery/discovery.h"
#include "presence/presence_options.h"

// The bridge's worker threads, as every front end starts them: with an
// artKey the cover-art lookup, then, once the pause has been read, the
// presence publisher, which keeps the pause and the play history
// (publisher_thread.h; no history with history=no), then, with
// vitaIP=auto, discovery, then the handheld poller, each with its own
// copies of the configured values. All end once `work` is false.
//
// Owned by the root's thread, which is the only one to call join().
class Workers {
public:
    Workers(const Config& config, const PresenceOptions& presenceOptions);
    // Joins what join() has not.
    ~Workers();
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Waits for every thread above. Returns at once when they have been
    // joined before.
    void join();

private:
    std::unique_ptr<Discovery> discovery_; // with vitaIP=auto; outlives the threads
    std::unique_ptr<ArtLookup> art_; // none without an artKey; outlives the publisher
    std::thread discordThread_;
    std::thread discoveryThread_; // not started without vitaIP=auto
    std::thread vitaThread_;
};
