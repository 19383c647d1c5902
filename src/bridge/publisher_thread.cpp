#include "bridge/publisher_thread.h"

#include "core/change_signal.h"
#include "core/shared_state.h"
#include "core/sharing_pause.h"
#include "core/wait_limit.h"
#include "platform/directory_watch.h"
#include "presence/presence_publisher.h"

namespace {

// Every change but discovery's, whose record neither the presence nor the
// journal reads.
constexpr unsigned kFollowed = kEveryChange & ~static_cast<unsigned>(Change::discovery);

} // namespace

void runDiscord(const std::string& appID, const PresenceOptions& options, const std::optional<HistoryOptions>& history)
{
    DirectoryWatch wait;
    const bool pauseWatched = watch_pause_file(wait);
    // From here on no change is missed: a change during a pass ends the wait
    // after it at once.
    const ChangeListener changes(kFollowed, [&wait] { wait.wake(); });
    // A change of the pause between the start's load and the watch.
    if (pauseWatched)
        load_sharing_pause();

    // Declared first, so that the journal's last session ends after the
    // clear has gone to Discord; read after the library has started to
    // connect, which a long journal then does not hold up.
    std::optional<HistoryRecorder> recorder;
    PresencePublisher publisher(appID, options);
    if (history)
        recorder.emplace(*history);
    for (;;) {
        // Taken before the records are read, as follow() asks.
        const std::uint64_t seen = change_count();
        const bool running = work.load();
        // After the stop only the clear goes to Discord.
        if (running)
            publisher.follow(seen);
        // Once more after the stop's wake-up: a game that came just before
        // it is still a session.
        if (recorder)
            recorder->follow();
        if (!running)
            break;
        const std::optional<long> mark = recorder ? recorder->ms_to_next_mark() : std::nullopt;
        if (wait.wait(mark.value_or(static_cast<long>(kLongestWaitMs))) == DirectoryWatch::Woken::fileChanged)
            load_sharing_pause();
    }
}
