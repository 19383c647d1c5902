#pragma once

// The play history as the user asks for it (orvantel --history, the trays'
// "Play history"): the journal read once and written as a table or CSV.

#include <optional>
#include <string>

enum class HistoryForm { Table, GamesCsv, SessionsCsv };

struct HistoryReport {
    std::string text;    // the table or the CSV
    std::string warning; // what was skipped of the journal, or why it could not be read; empty: nothing
};

// The journal at `journalPath` in `form`, times in local time. A missing
// journal is an empty history.
HistoryReport history_report(const std::string& journalPath, HistoryForm form);

// The file the trays' "Play history" writes the table to and opens.
constexpr const char* kHistoryTableFileName = "play-history.txt";

// Writes the journal's table (with its warning above it) as
// kHistoryTableFileName in the state directory and returns its path; when
// it cannot, posts why (output_sink.h) and returns nothing.
std::optional<std::string> write_history_table_file();
