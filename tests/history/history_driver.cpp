// A stand-in for the program around the play history's recorder: it sets
// the shared records as the handheld poller would for one game and runs the
// recorder with the mark interval it is given, as the program's thread runs
// it, until it is killed. The recorder's messages go to standard output.
//
// Usage: orvantel-history-driver MARK_MS TITLE_ID TITLE

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/change_signal.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/wait_limit.h"
#include "history/history_recorder.h"

namespace {

class StdoutSink : public OutputSink {
public:
    void message(const std::string& line) override
    {
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    StdoutSink sink;
    const InstalledSink installed(sink);
    {
        std::lock_guard<std::mutex> lock(linkLock);
        std::strncpy(vitaLink.game.titleId, argv[2], sizeof vitaLink.game.titleId - 1);
        std::strncpy(vitaLink.game.title, argv[3], sizeof vitaLink.game.title - 1);
        vitaLink.vitaOk = true;
        vitaLink.hasRecord = true;
    }
    std::printf("recording\n");
    std::fflush(stdout);
    HistoryRecorder recorder(HistoryOptions{journal_path(), false, {}, std::atol(argv[1])});
    std::uint64_t seen = change_count();
    while (work.load()) {
        recorder.follow();
        seen = wait_for_change(seen, recorder.ms_to_next_mark().value_or(static_cast<long>(kLongestWaitMs)));
    }
    return 0;
}
