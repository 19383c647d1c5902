#pragma once

// The cover-art lookup: a thread of its own that finds each game's picture
// on SteamGridDB (art_finder.h), one request at a time, and keeps what it
// learns in the state directory (art_cache.h). The publisher asks through
// ArtSource and never waits for it; a link past its time is shown until
// the new answer is in. A failed request (no network, a
// refused key, a limit, a server's trouble) is tried again after 1 minute,
// doubling to 1 hour, and told once until a lookup succeeds again.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "art/art_cache.h"
#include "art/art_finder.h"
#include "core/change_signal.h"
#include "platform/https_get.h"
#include "presence/art_source.h"

// The first wait after a failure, and the longest.
constexpr std::chrono::minutes kArtFirstRetry{1};
constexpr std::chrono::minutes kArtLongestRetry{60};

// The wait after `failures` failed lookups in a row (at least one).
std::chrono::seconds art_retry_after(unsigned failures);

class ArtLookup : public ArtSource {
public:
    // Reads the cache from `stateDir` (empty: none is kept) and starts the
    // thread. A garbled or unreadable cache is told once and started anew.
    ArtLookup(std::string key, ArtService service, std::string stateDir);
    // Ends a request in progress at once and joins the thread.
    ~ArtLookup() override;
    ArtLookup(const ArtLookup&) = delete;
    ArtLookup& operator=(const ArtLookup&) = delete;

    std::string art_for(const std::string& titleId, const std::string& title) override;

private:
    struct Wanted {
        std::string titleId; // lower case
        std::string title;
    };

    void run();
    // Ends the lookup under way and the thread's wait; run() then returns.
    void request_stop();
    // The cache's text to write, taken under `lock_`, or nothing when it is unchanged.
    std::optional<std::string> take_unsaved();
    void save(const std::string& text);
    void tell_failure(const ArtOutcome& outcome);

    const std::string stateDir_;
    HttpsClient http_;
    ArtFinder finder_;

    std::mutex lock_; // guards what follows
    std::condition_variable changed_;
    ArtCache cache_;
    std::optional<Wanted> wanted_;
    bool unsaved_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point retryAt_{};

    // The lookup thread's own.
    unsigned failures_ = 0;
    ArtFailure told_ = ArtFailure::none;
    bool saveFailureTold_ = false;

    StopListener stopListener_;
    std::thread thread_;
};
