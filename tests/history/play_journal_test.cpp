/*
 * Checks the journal's text format and the tracker that produces its lines, in memory, with no
 * file and no clock. journal_line turns a session into a line; read_journal turns text back into
 * sessions and reports a cut last line apart from damaged ones. The tracker is fed made-up times
 * in milliseconds through observe(), and the lines it returns carry whole seconds. Both halves
 * rely on one line format: kind, title id, start, end and title, with tabs between them.
 */
#include <gtest/gtest.h>

#include "history/play_journal.h"
#include "history/session_tracker.h"

namespace {

TEST(PlayJournal, LinesReadBackWithTitlesOfAnyBytes)
{
    // A tab separates fields and a newline ends a line, so a title holding them, or the backslash
    // used for escapes, has to be escaped to survive the round trip.
    const PlaySession odd{"PCSE00120", "Tab\there\nnew\\line\rcr \x1b[2J", 100, 250};
    const std::string line = journal_line(JournalLineKind::End, odd);
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line, whatever the title holds";
    const JournalContent content = read_journal(kJournalHeader + line);
    ASSERT_EQ(content.sessions.size(), 1u);
    EXPECT_EQ(content.sessions[0].title, odd.title);
    EXPECT_EQ(content.sessions[0].titleId, odd.titleId);
    EXPECT_EQ(content.sessions[0].start, 100);
    EXPECT_EQ(content.sessions[0].end, 250);
    EXPECT_FALSE(content.cutLastLine);
    EXPECT_EQ(content.damagedLines, 0u);
}

TEST(PlayJournal, MarksAndTheirEndAreOneSessionTheLatestLineCounting)
{
    const PlaySession a{"PCSE00120", "A", 1000, 1300};
    const PlaySession b{"PCSB00001", "B", 2000, 2100};
    std::string text = journal_line(JournalLineKind::Mark, a);
    text += journal_line(JournalLineKind::Mark, PlaySession{"PCSE00120", "A", 1000, 1600});
    text += journal_line(JournalLineKind::End, PlaySession{"PCSE00120", "A", 1000, 1750});
    text += journal_line(JournalLineKind::Mark, b); // a crash: no end
    const JournalContent content = read_journal(text);
    ASSERT_EQ(content.sessions.size(), 2u);
    EXPECT_EQ(content.sessions[0].end, 1750);
    EXPECT_EQ(content.sessions[1].end, 2100) << "a session without its end counts to its last mark";
}

TEST(PlayJournal, ACutLastLineIsSkippedAndDamagedLinesCounted)
{
    const std::string whole = journal_line(JournalLineKind::End, PlaySession{"PCSE00120", "A", 10, 20});
    const struct {
        const char* name;
        std::string text;
        // Whole lines with one title id and start count once, so the case that holds `whole` twice
        // still expects one session.
        std::size_t sessions;
        // True only where the text stops without a line end; that piece is then not counted as
        // damaged as well.
        bool cut;
        std::size_t damaged;
    } cases[] = {
        {"cut in the title", whole + whole.substr(0, whole.size() - 3), 1, true, 0},
        {"cut after the kind", whole + "mar", 1, true, 0},
        {"cut line with a line end after it", whole + "end\tPCSE0\n" + whole, 2 - 1, false, 1},
        {"end before start", "end\tX\t20\t10\tA\n", 0, false, 1},
        {"not a number", "end\tX\t1e3\t2000\tA\n", 0, false, 1},
        {"negative", "end\tX\t-1\t10\tA\n", 0, false, 1},
        {"unknown kind", "start\tX\t1\t10\tA\n", 0, false, 1},
        {"too few fields", "end\tX\t1\t10\n", 0, false, 1},
        {"bad escape", "end\tX\t1\t10\tA\\q\n", 0, false, 1},
        {"empty title id", "end\t\t1\t10\tA\n", 0, false, 1},
        {"comments and CRLF", "# note\r\n\r\nend\tX\t1\t10\tA\r\n", 1, false, 0},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        const JournalContent content = read_journal(one.text);
        EXPECT_EQ(content.sessions.size(), one.sessions);
        EXPECT_EQ(content.cutLastLine, one.cut);
        EXPECT_EQ(content.damagedLines, one.damaged);
    }
}

// What the tracker writes for a run of observations: (time in ms, game or
// nothing) -> lines.
TEST(SessionTracker, WritesAnEndAtEveryChangeAndAMarkEveryInterval)
{
    const PlayedGame a{"PCSE00120", "A"};
    const PlayedGame b{"PCSB00001", "B"};
    SessionTracker tracker(300000);
    std::vector<std::string> lines;
    const auto see = [&](std::int64_t ms, const std::optional<PlayedGame>& game) {
        for (const JournalWrite& write : tracker.observe(ms, game)) {
            // The flag must agree with the kind of line it comes with.
            EXPECT_EQ(write.sessionEnded, write.line.rfind("end\t", 0) == 0) << write.line;
            lines.push_back(write.line);
        }
    };
    see(1000000, std::nullopt);     // home screen or nothing: no session
    see(1000000, a);                // starts
    EXPECT_EQ(tracker.next_mark_ms(), 1300000);
    see(1299999, a);                // not due yet
    see(1300000, a);                // a mark
    see(1400000, a);
    // Due at 1600000, 300000 ms after the last mark, but written with the time of the observation:
    // 1650, not 1600.
    see(1650000, a);                // another
    // One observation gives two lines, A's end before B's first mark, both at 1700.
    see(1700000, b);                // A ends, B starts
    see(1800000, std::nullopt);     // B ends: the handheld gone
    see(1900000, std::nullopt);
    see(2000000, b);
    // 2000500 ms becomes 2000 in whole seconds, so B's end equals its start; a session of zero
    // seconds is still written.
    see(2000500, PlayedGame{"PCSB00001", "B renamed"}); // another title: another game
    see(2001000, std::nullopt);
    EXPECT_FALSE(tracker.next_mark_ms());
    const std::vector<std::string> expected = {
        "mark\tPCSE00120\t1000\t1000\tA\n", // at its start, so the history shows it at once
        "mark\tPCSE00120\t1000\t1300\tA\n",
        "mark\tPCSE00120\t1000\t1650\tA\n",
        "end\tPCSE00120\t1000\t1700\tA\n",
        "mark\tPCSB00001\t1700\t1700\tB\n",
        "end\tPCSB00001\t1700\t1800\tB\n",
        "mark\tPCSB00001\t2000\t2000\tB\n",
        "end\tPCSB00001\t2000\t2000\tB\n",
        "mark\tPCSB00001\t2000\t2000\tB renamed\n",
        "end\tPCSB00001\t2000\t2001\tB renamed\n",
    };
    EXPECT_EQ(lines, expected);
}

} // namespace
