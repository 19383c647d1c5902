// The play history through real processes: a recorder killed mid-session
// (kill -9) and the next start, and orvantel --history reading what they
// left; the real program between the stand-in handheld and the stand-in
// Discord, a session ended by a game change and the stop.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>

#include "discord/sim_fixture.h"
#include "history/text_lines.h"
#include "handheld/stand_ins.h"
#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using testsupport::Process;
using testsupport::TempDir;

// Runs processes one after another over one directory: start_driver() and orvantel() both pass
// dir_ to sealed_program, so a later process finds the journal an earlier one left. The file is
// read afresh at each call, so a test can poll it while a driver writes.
class HistoryRun {
public:
    std::string journal() const { return testsupport::read_file(dir_.path() + "/state/orvantel/play-history"); }

    // The journal's mark lines.
    std::vector<std::vector<std::string>> marks() const
    {
        std::vector<std::vector<std::string>> found;
        // rfind with position 0 tests only the line's beginning. A line such as
        // "mark\tPCSE00120\t1000\t1300\tA" splits into the title id at [1], the start at [2], the
        // end at [3] and the title at [4]. A cut line that still begins with "mark\t" is counted
        // too, with fewer fields.
        for (const std::string& line : lines_of(journal()))
            if (line.rfind("mark\t", 0) == 0)
                found.push_back(split_text(line, '\t'));
        return found;
    }

    // Returns once the driver has printed "recording", which it does before it builds its
    // recorder. The journal may still lack the new session's first mark then, so callers have to
    // poll for it.
    std::unique_ptr<Process> start_driver(long markMs)
    {
        testsupport::ProcessOptions options =
            testsupport::sealed_program(dir_, testsupport::bin_path("orvantel-history-driver"));
        options.argv.insert(options.argv.end(), {std::to_string(markMs), "PCSE00120", "Persona 4 Golden"});
        auto driver = std::make_unique<Process>(options);
        EXPECT_TRUE(driver->wait_output_contains("recording\n"));
        return driver;
    }

    // orvantel with `args`, run to its end: exit status, output, errors.
    struct Result {
        std::optional<int> status;
        std::string output;
        std::string errors;
    };
    Result orvantel(const std::vector<std::string>& args)
    {
        testsupport::ProcessOptions options = testsupport::sealed_program(dir_);
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        // Last-played times are printed as local minutes, so the zone is fixed to make the
        // expected text the same on each machine: 1767440790 gives 2026-01-03 11:46.
        options.env["TZ"] = "UTC";
        Process command(options);
        const auto status = command.wait_exit();
        return {status, command.output(), command.errors()};
    }

    // Rewrites the whole file as its old content plus `text`. A line that a running driver added
    // between the read and the write would be lost, so the driver has to be gone first.
    void append(const std::string& text) const
    {
        dir_.write_file("state/orvantel/play-history", journal() + text);
    }

    TempDir& dir() { return dir_; }

private:
    TempDir dir_;
};

// Two marks that moved on: the session's end in the journal has passed
// its start.
bool marks_moved_on(const HistoryRun& run, std::size_t after)
{
    const auto marks = run.marks();
    // The count is tested first, so back() is never called on an empty list. Times in the journal
    // are whole seconds: marks 200 ms apart within second 1000 read 1000 to 1000, and the
    // condition holds only once a mark reads 1000 to 1001.
    return marks.size() >= after + 2 && marks.back()[3] != marks.back()[2];
}

TEST(JournalAfterACrash, KeepsTheSessionToItsLastMarkAndTheNextStartReadsIt)
{
    HistoryRun run;
    auto driver = run.start_driver(200);
    ASSERT_TRUE(testsupport::wait_until([&] { return marks_moved_on(run, 0); })) << run.journal();
    const std::string lastMarkEnd = run.marks().back()[3];
    // SIGKILL cannot be caught, so the driver has no chance to write an end line and the session
    // is left with marks alone.
    driver->send_signal(SIGKILL);
    driver->wait_exit();

    // Everything up to the last mark is kept: the session ends no earlier.
    auto sessions = run.orvantel({"--history", "--sessions", "--csv"});
    EXPECT_EQ(sessions.status, 0);
    EXPECT_EQ(sessions.errors, "");
    auto rows = lines_of(sessions.output);
    ASSERT_EQ(rows.size(), 2u) << sessions.output;
    EXPECT_EQ(rows[0], "title_id,title,start,end,seconds");
    const auto row = split_text(rows[1], ',');
    ASSERT_EQ(row.size(), 5u);
    EXPECT_EQ(row[0], "PCSE00120");
    EXPECT_EQ(row[1], "Persona 4 Golden");
    const std::string start = run.marks().front()[2];
    EXPECT_EQ(std::stoll(row[4]), std::stoll(lastMarkEnd) - std::stoll(start))
        << "the session counts to its last mark";

    // A crash in the middle of a write leaves a cut line: skipped, told once.
    run.append("mark\tPCSE00120\t17");
    const auto table = run.orvantel({"--history"});
    EXPECT_EQ(table.status, 0);
    // First and last occurrence at the same place means the words come no more than once. Both
    // would also be npos if the words were absent, which is why the next check looks for the
    // count.
    EXPECT_EQ(table.errors.find("cut or damaged"), table.errors.rfind("cut or damaged"));
    EXPECT_NE(table.errors.find("1 line of "), std::string::npos) << table.errors;
    EXPECT_NE(table.output.find("Persona 4 Golden"), std::string::npos) << table.output;

    // The next start says so once and goes on, on a line of its own.
    const std::size_t before = run.marks().size();
    // `before` includes the cut line, as it begins with "mark\t". Asking for two more marks keeps
    // marks_moved_on from indexing that short line as the last one.
    driver = run.start_driver(200);
    EXPECT_TRUE(driver->wait_output_contains("cut or damaged"));
    ASSERT_TRUE(testsupport::wait_until([&] { return marks_moved_on(run, before); })) << run.journal();
    driver->send_signal(SIGKILL);
    driver->wait_exit();
    const auto games = run.orvantel({"--history", "--csv"});
    rows = lines_of(games.output);
    ASSERT_EQ(rows.size(), 2u) << games.output;
    // Column 2 is the number of sessions. The two starts differ, since the first session was
    // killed only after its marks had passed its start second.
    EXPECT_EQ(split_text(rows[1], ',')[2], "2") << "both sessions, the cut line skipped: " << games.output;
    EXPECT_NE(games.errors.find("1 line of "), std::string::npos) << games.errors;
}

TEST(HistoryOption, TotalsAJournalsSessionsExactly)
{
    HistoryRun run;
    std::filesystem::create_directories(run.dir().path() + "/state/orvantel");
    // The two marks and the last end share the start 1767440000 and count as one session of 790 s.
    // With the first session's 3600 s that makes 4390 s, shown as 1:13; Gravity Rush adds 1830 s,
    // and the total of 6220 s is shown as 1:43.
    run.dir().write_file("state/orvantel/play-history",
                         "# Orvantel play history\n"
                         "end\tPCSE00120\t1767420000\t1767423600\tPersona 4 Golden\n"
                         "end\tPCSB00001\t1767430000\t1767431830\tGravity Rush\n"
                         "mark\tPCSE00120\t1767440000\t1767440300\tPersona 4 Golden\n"
                         "mark\tPCSE00120\t1767440000\t1767440600\tPersona 4 Golden\n"
                         "end\tPCSE00120\t1767440000\t1767440790\tPersona 4 Golden\n");
    const auto table = run.orvantel({"--history"});
    EXPECT_EQ(table.status, 0);
    EXPECT_EQ(table.errors, "");
    EXPECT_EQ(table.output,
              "Title                              Title ID  Sessions   Played Last played\n"
              "Persona 4 Golden                   PCSE00120        2     1:13 2026-01-03 11:46\n"
              "Gravity Rush                       PCSB00001        1     0:30 2026-01-03 09:17\n"
              "All 2 games                                         3     1:43\n");
    const auto csv = run.orvantel({"--history", "--csv"});
    EXPECT_EQ(csv.output,
              "title_id,title,sessions,seconds,last_played\n"
              "PCSE00120,Persona 4 Golden,2,4390,2026-01-03 11:46\n"
              "PCSB00001,Gravity Rush,1,1830,2026-01-03 09:17\n");
    // No journal: nothing played yet.
    TempDir empty;
    testsupport::ProcessOptions options = testsupport::sealed_program(empty);
    options.argv.push_back("--history");
    Process none(options);
    EXPECT_EQ(none.wait_exit(), 0);
    EXPECT_EQ(none.output(), "No play history yet\n");
}

// The real program between the stand-in handheld and the stand-in Discord.
class ProgramRun {
public:
    ProgramRun(std::string address, const std::string& moreIni)
        : address_(std::move(address)), discord_(dir_.path() + "/discord-ipc-0", dir_.path() + "/discord.log")
    {
        dir_.write_file("orvantel.ini", testsupport::ini_text(address_, "112233445566778899", 300, 1000, moreIni));
        dir_.write_file("title", "First Game\n");
    }

    void start_handheld(const std::vector<std::string>& args)
    {
        handheld_.reset();
        handheld_ = std::make_unique<handheldtest::HandheldSim>(address_, args);
        ASSERT_TRUE(handheld_->listening());
    }
    void stop_handheld() { handheld_.reset(); }
    // Does not wait for the program to be ready; tests wait for its output. program() and
    // stop_program() need this call first, as program_ is null until then.
    void start_program() { program_ = std::make_unique<Process>(testsupport::sealed_program(dir_)); }
    Process& program() { return *program_; }
    std::string title_file() const { return dir_.path() + "/title"; }
    void set_title(const std::string& title) const { dir_.write_file("title", title + "\n"); }
    std::string journal_path() const { return dir_.path() + "/state/orvantel/play-history"; }

    // The journal's end lines, each as its title id and title.
    std::vector<std::string> ended() const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines_of(testsupport::read_file(journal_path())))
            if (line.rfind("end\t", 0) == 0) {
                const auto fields = split_text(line, '\t');
                // Start and end are left out because they depend on the clock; what remains can be
                // compared exactly, such as "PCSE00120 First Game".
                found.push_back(fields[1] + " " + fields[4]);
            }
        return found;
    }

    void stop_program()
    {
        // SIGINT lets the program end by itself, so it can still write the open session's end
        // line. Once the exit has been awaited, the program no longer changes the journal.
        program_->send_signal(SIGINT);
        ASSERT_EQ(program_->wait_exit(), 0);
    }

private:
    std::string address_;
    TempDir dir_;
    discordtest::Sim discord_;
    std::unique_ptr<handheldtest::HandheldSim> handheld_;
    std::unique_ptr<Process> program_;
};

TEST(Recording, EndsASessionAtAGameChangeTheHandheldLeavingAndTheStopButNotTheHomeScreenOrAHiddenGame)
{
    ProgramRun run("127.0.48.1", "[PCSB00002]\nhide=yes\n");
    run.start_handheld({"--title-file", run.title_file(), "--title-id", "PCSE00120"});
    run.start_program();
    ASSERT_TRUE(run.program().wait_output_contains("Playing: First Game (PCSE00120)"));
    run.set_title("Second Game");
    ASSERT_TRUE(run.program().wait_output_contains("Playing: Second Game (PCSE00120)"));
    // Each session's end is written when it ends, not at the stop.
    ASSERT_TRUE(testsupport::wait_until([&] { return run.ended().size() == 1; }));
    run.start_handheld({"--home"});
    ASSERT_TRUE(run.program().wait_output_contains("Playing: LiveArea (livearea)"));
    ASSERT_TRUE(testsupport::wait_until([&] { return run.ended().size() == 2; }));
    run.start_handheld({"--title", "Hidden Game", "--title-id", "PCSB00002"});
    ASSERT_TRUE(run.program().wait_output_contains("(hidden)"));
    run.stop_handheld();
    run.start_handheld({"--title", "Last Game", "--title-id", "PCSB00003"});
    ASSERT_TRUE(run.program().wait_output_contains("Playing: Last Game (PCSB00003)"));
    run.stop_program();
    // The whole list is compared, so an end line for LiveArea or Hidden Game would fail it. Last
    // Game's line comes from the stop.
    EXPECT_EQ(run.ended(), (std::vector<std::string>{"PCSE00120 First Game", "PCSE00120 Second Game",
                                                     "PCSB00003 Last Game"}));
}

TEST(Recording, HistoryNoWritesNothingAndHistoryHiddenKeepsHiddenGames)
{
    const struct {
        const char* address;
        const char* ini;
        bool journal;
    } cases[] = {
        {"127.0.48.2", "history=no\n[PCSE00120]\nhide=yes\n", false},
        {"127.0.48.3", "historyHidden=yes\n[PCSE00120]\nhide=yes\n", true},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.ini);
        // Built anew for each case, with its own directory, so no journal carries over to the
        // next.
        ProgramRun run(one.address, one.ini);
        run.start_handheld({"--title-file", run.title_file(), "--title-id", "PCSE00120"});
        run.start_program();
        ASSERT_TRUE(run.program().wait_output_contains("Playing: First Game (PCSE00120) (hidden)"));
        run.stop_program();
        EXPECT_EQ(std::filesystem::exists(run.journal_path()), one.journal);
        if (one.journal) {
            EXPECT_EQ(run.ended(), std::vector<std::string>{"PCSE00120 First Game"});
        }
    }
}

} // namespace
