#include "console/history_command.h"

#include <cstring>

#include "core/terminal_text.h"
#include "history/history_recorder.h"
#include "history/history_report.h"
#include "platform/console.h"
#include "platform/state_dir.h"

std::optional<int> answer_history_option(int argc, const char* const* argv)
{
    bool history = false, csv = false, sessions = false;
    for (int i = 1; i < argc; ++i) {
        history = history || std::strcmp(argv[i], "--history") == 0;
        csv = csv || std::strcmp(argv[i], "--csv") == 0;
        sessions = sessions || std::strcmp(argv[i], "--sessions") == 0;
    }
    if (!history)
        return std::nullopt;
    const std::string path = journal_path();
    if (path.empty()) {
        write_standard_stream(StandardStream::error, "No play history: " + terminal_safe(why_no_state_directory()) + "\n");
        return 1;
    }
    const HistoryForm form = !csv ? HistoryForm::Table : sessions ? HistoryForm::SessionsCsv : HistoryForm::GamesCsv;
    const HistoryReport report = history_report(path, form);
    if (!report.warning.empty())
        write_standard_stream(StandardStream::error, report.warning + "\n");
    return write_standard_stream(StandardStream::output, report.text) ? 0 : 1;
}
