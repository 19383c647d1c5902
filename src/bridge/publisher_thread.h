#pragma once

#include <optional>
#include <string>

#include "history/history_recorder.h"
#include "presence/presence_options.h"

// The presence publisher's thread body (presence_publisher.h), until `work`
// is false. The thread also keeps the user's state files that follow the
// same changes: the pause another program chose (sharing_pause.h) and,
// with `history`, the play history's journal (history_recorder.h). Each of
// them only reacts, to a change of the shared records, to the pause file,
// or to a mark that is due, and is idle in between, so they share one
// wait (platform/directory_watch.h): a change noted anywhere ends it, as
// does another program's pause. After the stop the presence is cleared
// first, so Discord drops it as soon as it can, then the session that
// lasts is ended in the journal.
void runDiscord(const std::string& appID, const PresenceOptions& options,
                const std::optional<HistoryOptions>& history);
