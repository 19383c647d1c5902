#include "history/history_report.h"

#include "core/output_sink.h"
#include "core/terminal_text.h"
#include "history/history_recorder.h"
#include "history/play_journal.h"
#include "history/play_table.h"
#include "platform/append_file.h"
#include "platform/files.h"
#include "platform/state_dir.h"

HistoryReport history_report(const std::string& journalPath, HistoryForm form)
{
    HistoryReport report;
    const std::optional<std::string> text = read_regular_file(journalPath);
    if (!text && is_regular_file(journalPath))
        report.warning = "Warning: cannot read the play history " + terminal_safe(journalPath);
    const JournalContent content = read_journal(text.value_or(""));
    const std::size_t skipped = content.damagedLines + (content.cutLastLine ? 1 : 0);
    if (skipped > 0)
        report.warning = "Warning: " + std::to_string(skipped) + (skipped == 1 ? " line" : " lines") + " of "
            + terminal_safe(journalPath) + " cut or damaged (after a crash?), skipped";
    switch (form) {
    case HistoryForm::Table:
        report.text = history_table(game_totals(content.sessions), local_minute_text);
        break;
    case HistoryForm::GamesCsv:
        report.text = history_csv(game_totals(content.sessions), local_minute_text);
        break;
    case HistoryForm::SessionsCsv:
        report.text = sessions_csv(content.sessions, local_minute_text);
        break;
    }
    return report;
}

std::optional<std::string> write_history_table_file()
{
    const std::string directory = state_directory();
    if (directory.empty()) {
        post_message("Cannot show the play history: " + terminal_safe(why_no_state_directory()));
        return std::nullopt;
    }
    const HistoryReport report = history_report(journal_path(), HistoryForm::Table);
    const std::string text = (report.warning.empty() ? "" : report.warning + "\n\n") + report.text;
    if (!replace_whole_file(directory, kHistoryTableFileName, text)) {
        post_message("Cannot show the play history: cannot write "
                     + terminal_safe(state_file_path(directory, kHistoryTableFileName)));
        return std::nullopt;
    }
    return state_file_path(directory, kHistoryTableFileName);
}
