/*
 * Checks how sessions are added up per game and laid out as a table for the terminal and as CSV.
 * game_totals groups the sessions by game, and history_table and history_csv print those totals,
 * while sessions_csv prints the sessions themselves. The time formatter is passed in as a
 * function, so the tests supply their own and compare whole texts. Hostile titles check the width
 * limit, the replacement of control bytes and the CSV quoting.
 */
#include <gtest/gtest.h>


#include "history/play_table.h"
#include "history/text_lines.h"

namespace {

std::string fixed_time(std::int64_t seconds)
{
    // Keeps the expected text free of any time zone: 20095 gives t20095.
    return "t" + std::to_string(seconds);
}

// Columns of UTF-8 text on a terminal: two for the kana and CJK used
// below, one for the rest.
std::size_t width(const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Continuation bytes, 10xxxxxx, are skipped, so a character counts once, by its lead byte:
        // E3 83 9A adds 2, the ellipsis E2 80 A6 adds 1.
        if ((c & 0xC0) != 0x80)
            count += c == 0xE3 ? 2 : 1;
    }
    return count;
}

const std::vector<PlaySession> kSessions = {
    {"PCSE00120", "Persona 4 Golden", 1000, 4600},     // 1:00
    {"PCSB00001", "Gravity Rush", 5000, 5000 + 1830},  // 0:30 (and 30 s)
    {"PCSE00120", "Persona 4 Golden", 9000, 9000 + 7290},
    {"PCSB00001", "Gravity Rush", 20000, 20000 + 95},
};

TEST(PlayTable, TotalsPerGameExactlyTheLastPlayedFirst)
{
    const auto totals = game_totals(kSessions);
    ASSERT_EQ(totals.size(), 2u);
    EXPECT_EQ(totals[0].titleId, "PCSB00001");
    EXPECT_EQ(totals[0].sessions, 2u);
    // Seconds are added before minutes are cut off: 1925 s shows as 0:32, whereas 0:30 and 0:01
    // cut off separately would give 0:31.
    EXPECT_EQ(totals[0].seconds, 1830 + 95);
    EXPECT_EQ(totals[0].lastPlayed, 20095);
    EXPECT_EQ(totals[1].titleId, "PCSE00120");
    EXPECT_EQ(totals[1].seconds, 3600 + 7290);

    EXPECT_EQ(history_table(totals, fixed_time),
              "Title                              Title ID  Sessions   Played Last played\n"
              "Gravity Rush                       PCSB00001        2     0:32 t20095\n"
              "Persona 4 Golden                   PCSE00120        2     3:01 t16290\n"
              "All 2 games                                         4     3:33\n");
    EXPECT_EQ(history_csv(totals, fixed_time),
              "title_id,title,sessions,seconds,last_played\n"
              "PCSB00001,Gravity Rush,2,1925,t20095\n"
              "PCSE00120,Persona 4 Golden,2,10890,t16290\n");
    EXPECT_EQ(lines_of(sessions_csv(kSessions, fixed_time)).size(), 5u);
    EXPECT_EQ(lines_of(sessions_csv(kSessions, fixed_time))[2], "PCSB00001,Gravity Rush,t5000,t6830,1830");
}

TEST(PlayTable, FitsEightyColumnsAndShowsNoControlBytes)
{
    const std::vector<PlaySession> sessions = {
        {"PCSE00120", std::string(200, 'x'), 0, 10},
        {"PCSG00001", "\xE3\x83\x9A\xE3\x83\xAB\xE3\x82\xBD\xE3\x83\x8A 4 \xE3\x81\x82\xE3\x81\x82\xE3\x81\x82"
                      "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82"
                      "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82"
                      "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82"
                      "\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82\xE3\x81\x82",
         20, 30},
        {"AB\x1b[2J", "Evil\x1b]0;x\x07\nGame\xC3", 40, 400000},
    };
    const std::string longTime = "2027-01-03 06:30"; // what local_minute_text gives
    const std::string table = history_table(game_totals(sessions), [&](std::int64_t) { return longTime; });
    for (const std::string& line : lines_of(table))
        EXPECT_LE(width(line), kHistoryTableWidth) << line;
    // Unsigned, so UTF-8 bytes from 0x80 up do not turn negative and fail the comparison.
    for (unsigned char c : table)
        EXPECT_TRUE(c == '\n' || c >= 0x20) << "control byte " << int(c);
    // ESC, BEL, the newline and the lone lead byte C3 each become one question mark.
    EXPECT_NE(table.find("Evil?]0;x??Game?"), std::string::npos) << table;
    // The 200 letters are cut to 33 and an ellipsis, 34 columns together.
    EXPECT_NE(table.find(std::string(33, 'x') + "\xE2\x80\xA6"), std::string::npos) << table;
    // From 40 to 400000 is 399960 s, which is 111 hours and 6 minutes.
    EXPECT_NE(table.find("111:06"), std::string::npos) << "hours beyond a day: " << table;
    const std::string csv = history_csv(game_totals(sessions), fixed_time);
    EXPECT_EQ(csv.find('\x1b'), std::string::npos);
}

TEST(PlayTable, CsvQuotesWhatASpreadsheetWouldSplit)
{
    const std::vector<PlaySession> sessions = {{"PCSE00120", "Tom, \"Jerry\"", 0, 60}};
    // A comma or a quote puts the field in quotes, with the quotes inside it doubled.
    EXPECT_EQ(lines_of(history_csv(game_totals(sessions), fixed_time))[1],
              "PCSE00120,\"Tom, \"\"Jerry\"\"\",1,60,t60");
    EXPECT_EQ(history_table({}, fixed_time), "No play history yet\n");
}

} // namespace
