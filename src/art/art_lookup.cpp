/*
 * Answers cover-art questions from memory at once and leaves the slow work, network and disk, to
 * one thread. art_for() records the game seen last and at most one wanted title, then wakes run(),
 * which saves the cache, asks the finder and stores what it learnt. The two sides share the cache,
 * the wanted title and the flags under lock_, which run() gives up around each request and file
 * write. A changed picture is announced through note_change(), so that art_for() gets asked again.
 */
#include "art/art_lookup.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/ascii.h"
#include "core/change_signal.h"
#include "core/output_sink.h"
#include "platform/files.h"
#include "platform/state_dir.h"

namespace {

std::int64_t seconds_now()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string cache_path(const std::string& stateDir)
{
    return stateDir + "/" + kArtCacheFileName;
}

} // namespace

// Doubles the wait for each failure in a row: 0 or 1 failures give kArtFirstRetry, 2 give twice
// that, 3 four times, up to kArtLongestRetry. The loop stops at the cap, so a large count cannot
// overflow the wait.
std::chrono::seconds art_retry_after(unsigned failures)
{
    std::chrono::seconds wait = kArtFirstRetry;
    for (unsigned i = 1; i < failures && wait < kArtLongestRetry; ++i)
        wait *= 2;
    return std::min<std::chrono::seconds>(wait, kArtLongestRetry);
}

// Members are initialised in the order the class declares them. http_ has to come before finder_,
// which refers to it and moves from `service` after extraCaFile was read.
ArtLookup::ArtLookup(std::string key, ArtService service, std::string stateDir)
    : stateDir_(std::move(stateDir)),
      http_(service.extraCaFile),
      finder_(http_, std::move(service), std::move(key)),
      stopListener_([this] { request_stop(); })
{
    if (stateDir_.empty()) {
        post_message("Warning: no state directory (" + why_no_state_directory()
                     + "); cover art found is not kept between runs");
    } else if (const auto text = read_state_file(stateDir_, kArtCacheFileName, kArtCacheMaxBytes)) {
        if (auto cache = parse_art_cache(*text))
            cache_ = std::move(*cache);
        else
            post_message("Warning: " + cache_path(stateDir_) + " is garbled; cover art is looked up anew");
    } else if (is_regular_file(cache_path(stateDir_))) {
        // Reached when the file exists but gave no text; a first run without a file stays silent.
        post_message("Warning: " + cache_path(stateDir_) + " cannot be read; cover art is looked up anew");
    }
    // Started last, because the cache above is filled without taking lock_.
    thread_ = std::thread(&ArtLookup::run, this);
}

ArtLookup::~ArtLookup()
{
    // The thread uses the members, so it has to be joined before they are destroyed.
    request_stop();
    thread_.join();
}

void ArtLookup::request_stop()
{
    {
        // Set under the lock so that run() cannot test the flag, miss the notification and then
        // sleep on. http_.stop() is for a thread that is inside a request and not waiting on
        // changed_.
        std::lock_guard<std::mutex> guard(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    http_.stop();
}

std::string ArtLookup::art_for(const std::string& titleId, const std::string& title)
{
    if (!is_art_title_id(titleId) || title.empty())
        return "";
    const std::string id = ascii_lower(titleId);
    std::lock_guard<std::mutex> guard(lock_);
    // The lookup's thread is woken only for work this call gave it: a game
    // seen last to keep, or a title to ask for.
    bool work = false;
    // Compared in the cached form: a title with a tab would otherwise differ at every call and
    // have the file written each time.
    if (cache_.lastTitleId != id || cache_.lastTitle != art_cache_title(title)) {
        cache_.lastTitleId = id;
        cache_.lastTitle = art_cache_title(title);
        unsaved_ = !stateDir_.empty();
        work = unsaved_;
    }
    const auto entry = cache_.entries.find(id);
    const bool stored = entry != cache_.entries.end();
    const bool fresh = stored && art_entry_fresh(entry->second, seconds_now());
    // Only the newest game is kept as wanted; another id replaces one not yet asked for. The same
    // id again changes nothing, so repeated calls do not wake the thread.
    if (!fresh && (!wanted_ || wanted_->titleId != id)) {
        wanted_ = Wanted{id, title};
        work = true;
    }
    if (work)
        changed_.notify_all();
    // A link past its time is still shown while it is asked for again.
    return stored ? entry->second.link : std::string();
}

// Call with lock_ held. The flag is cleared together with taking the text, so a change made during
// the write sets it again and leads to another save.
std::optional<std::string> ArtLookup::take_unsaved()
{
    if (!unsaved_ || stateDir_.empty())
        return std::nullopt;
    unsaved_ = false;
    return format_art_cache(cache_);
}

void ArtLookup::save(const std::string& text)
{
    // A failed write is not repeated by itself; the next change to the cache brings the next try.
    if (replace_whole_file(stateDir_, kArtCacheFileName, text) || saveFailureTold_)
        return;
    saveFailureTold_ = true;
    post_message("Warning: " + cache_path(stateDir_) + " cannot be written; cover art found is not kept between runs");
}

void ArtLookup::tell_failure(const ArtOutcome& outcome)
{
    // Told once while the same trouble lasts, not at every retry.
    if (outcome.failure == told_)
        return;
    // run() sets this back to `none` after a success, so the same trouble is told again if it
    // returns later.
    told_ = outcome.failure;
    post_message("Warning: " + art_failure_text(outcome));
}

void ArtLookup::run()
{
    std::unique_lock<std::mutex> guard(lock_);
    // Each branch that waits or gives up the lock ends in `continue`, so everything is tested
    // afresh. That also makes spurious wake-ups harmless.
    while (!stopping_) {
        if (const auto text = take_unsaved()) {
            guard.unlock();
            save(*text);
            guard.lock();
            continue;
        }
        if (!wanted_) {
            changed_.wait(guard);
            continue;
        }
        // The pause holds for whichever title is wanted, so changing games does not get round it.
        // Saves still go out meanwhile, as they are looked at first.
        if (std::chrono::steady_clock::now() < retryAt_) {
            changed_.wait_until(guard, retryAt_);
            continue;
        }
        // A copy, since art_for() may replace wanted_ while the lock is released.
        const Wanted asked = *wanted_;
        guard.unlock();
        const ArtOutcome outcome = finder_.find(asked.title);
        guard.lock();
        if (outcome.failure == ArtFailure::stopped)
            break;
        if (outcome.failure != ArtFailure::none) {
            // wanted_ stays set, so the title is asked for again once the pause is over.
            retryAt_ = std::chrono::steady_clock::now() + art_retry_after(++failures_);
            guard.unlock();
            tell_failure(outcome);
            guard.lock();
            continue;
        }
        failures_ = 0;
        told_ = ArtFailure::none;
        const auto before = cache_.entries.find(asked.titleId);
        // An id not stored before counts as an empty link. A first "nothing found" or the same
        // link renewed is thus no change, while a link that is gone is one.
        const bool changed = (before == cache_.entries.end() ? std::string() : before->second.link) != outcome.link;
        remember_art(cache_, asked.titleId, ArtEntry{outcome.link, seconds_now()});
        unsaved_ = !stateDir_.empty();
        // A different game asked for during the request stays wanted and is next.
        if (wanted_ && wanted_->titleId == asked.titleId)
            wanted_.reset();
        guard.unlock();
        // The publisher's next pass sends the picture found, or the image
        // key again where a picture shown before is found no more.
        if (changed)
            note_change(Change::art);
        guard.lock();
    }
}
