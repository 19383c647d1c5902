// The background program orvantelw.exe, as the zip ships it, under wine on
// the virtual display of the Windows build's tests: a copy in a folder of
// its own with orvantel.ini beside it, as a user unzips it, between the
// Linux stand-in handheld on loopback and the Windows stand-in Discord on
// its named pipe. What the menu, taskkill, Explorer and Windows would tell
// its hidden window comes from orvantel-tray-poke. Run by the Windows
// build's tests, which set WINE, WINEPREFIX (with a running wine server),
// ORVANTEL_DISPLAY_FILE, ORVANTEL_WINDOWS_DIR and ORVANTEL_TRAY_POKE.

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "handheld/stand_ins.h"
#include "support/process.h"
#include "wine/wine_support.h"

namespace {

using handheldtest::HandheldSim;
using testsupport::Process;
using testsupport::TempDir;
using namespace winetest;

namespace fs = std::filesystem;

const std::string kRunKey = "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::string display()
{
    std::string name = testsupport::read_file(environment("ORVANTEL_DISPLAY_FILE"));
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
        name.pop_back();
    if (name.empty())
        throw std::runtime_error("no virtual display: wine_session.sh start has not run");
    return name;
}

// Programs with windows need the virtual display.
testsupport::ProcessOptions on_display(testsupport::ProcessOptions options)
{
    options.env["DISPLAY"] = display();
    return options;
}

Finished poke(const std::string& command)
{
    return run(on_display(under_wine(environment("ORVANTEL_TRAY_POKE"), {command})));
}

std::string trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// %LOCALAPPDATA%\Orvantel as a Linux path.
std::string log_folder()
{
    return default_local_app_data(environment("WINEPREFIX")) + "/Orvantel";
}

std::string log_path(const std::string& folder = log_folder())
{
    return folder + "/orvantel.log";
}

std::string log_text(const std::string& folder = log_folder())
{
    return testsupport::read_file(log_path(folder));
}

bool wait_log(const std::string& needle, const std::string& folder = log_folder())
{
    return testsupport::wait_until([&] { return log_text(folder).find(needle) != std::string::npos; },
                                   kLongDeadline);
}

// The LocalAppData known folder is `folder` (a Linux path) while this lives.
class LocalAppData {
public:
    explicit LocalAppData(const std::string& folder)
    {
        fs::create_directories(folder);
        const Finished added = set(windows_path(folder));
        if (added.status != 0)
            throw std::runtime_error("reg add failed: " + added.errors);
    }
    // The prefix outlives the test: the next ones need Windows' own folder.
    ~LocalAppData() { set(kDefaultLocalAppData); }
    LocalAppData(const LocalAppData&) = delete;
    LocalAppData& operator=(const LocalAppData&) = delete;

private:
    static Finished set(const std::string& windowsFolder)
    {
        const std::vector<std::string> args = set_local_app_data_args(windowsFolder);
        return run(under_wine(args.front(), {args.begin() + 1, args.end()}));
    }
};

// The Run value as `reg query` shows it, or nothing when it is not there.
std::optional<std::string> run_value()
{
    const Finished query = run(under_wine("reg", {"query", kRunKey, "/v", "Orvantel"}));
    if (query.status != 0)
        return std::nullopt;
    return query.output;
}

// The prefix outlives the run: a value left by a test that failed half-way
// must not count for the next one, nor start a program at wine's next boot.
void remove_run_value()
{
    run(under_wine("reg", {"delete", kRunKey, "/v", "Orvantel", "/f"}));
}

// The pid of a process whose command line holds every one of `parts`, or 0.
int process_with(const std::vector<std::string>& parts)
{
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::string line = testsupport::read_file(entry.path().string() + "/cmdline");
        std::replace(line.begin(), line.end(), '\0', ' ');
        if (std::all_of(parts.begin(), parts.end(),
                        [&](const std::string& part) { return line.find(part) != std::string::npos; }))
            return std::stoi(name);
    }
    return 0;
}

// `needles` occur in `text` in this order.
bool in_order(const std::string& text, const std::vector<std::string>& needles)
{
    std::size_t at = 0;
    for (const std::string& needle : needles) {
        at = text.find(needle, at);
        if (at == std::string::npos)
            return false;
        at += needle.size();
    }
    return true;
}

// orvantelw.exe copied from the unpacked zip into a folder of its own named
// `folder`, as a user unzips it, with the stand-ins; each run starts with no
// log.
class Background {
public:
    Background(std::string address, const std::vector<std::string>& handheldArgs = {},
               const std::string& folder = "Orvantel")
        : address_(std::move(address)), folder_(folder)
    {
        fs::remove_all(log_folder());
        remove_run_value();
        fs::create_directory(dir_.path() + "/" + folder_);
        fs::copy_file(windows_program("orvantelw.exe"), exe());
        handheld = std::make_unique<HandheldSim>(address_, handheldArgs);
    }

    ~Background() { remove_run_value(); }

    std::string exe() const { return dir_.path() + "/" + folder_ + "/orvantelw.exe"; }

    // The console program beside it, as the zip has them.
    void add_console_program() const
    {
        fs::copy_file(windows_program("orvantel.exe"), dir_.path() + "/" + folder_ + "/orvantel.exe");
    }

    // `more` ends with CRLF.
    void write_ini(const std::string& appID, const std::string& more = "", long updateTimer = 300)
    {
        dir_.write_file(folder_ + "/orvantel.ini", "[General]\r\nvitaIP=" + address_ + "\r\nappID=" + appID
                                                       + "\r\nupdateTimer=" + std::to_string(updateTimer)
                                                       + "\r\nvitaTimeout=1000\r\n" + more);
    }

    bool start_discord()
    {
        discord = std::make_unique<WineDiscord>(dir_.path());
        return discord->listening();
    }

    // Started elsewhere than in its folder, as Windows starts it at login.
    std::unique_ptr<Process> start()
    {
        return std::make_unique<Process>(on_display(under_wine(exe(), {}, elsewhere_.path())));
    }

    bool start_all(const std::string& appID)
    {
        if (!handheld->listening() || !start_discord())
            return false;
        write_ini(appID);
        program = start();
        return true;
    }

    std::unique_ptr<HandheldSim> handheld;
    std::unique_ptr<WineDiscord> discord;
    std::unique_ptr<Process> program;

private:
    std::string address_;
    TempDir dir_;
    std::string folder_;
    TempDir elsewhere_;
};

TEST(BackgroundProgram, ShowsTheGameTogglesTheRunValueAndQuitsInOrder)
{
    Background background("127.0.10.1");
    ASSERT_TRUE(background.start_all("4242424211"));

    EXPECT_TRUE(wait_log("Notification-area icon added\r\n")) << log_text();
    EXPECT_TRUE(wait_log("Tooltip: Shown in Discord: Some Game | Playing: Some Game (ABCD12345)\r\n")) << log_text();
    // UTF-8 with the byte order mark, as Notepad on any Windows reads it.
    EXPECT_EQ(log_text().rfind("\xEF\xBB\xBF", 0), 0u) << log_text();
    EXPECT_EQ(log_text().find("\xEF\xBB\xBF", 1), std::string::npos) << log_text();
    ASSERT_TRUE(background.discord->wait_request(0, playing("Some Game")));
    // Read from the exe's folder, not the working directory.
    const std::string ini = windows_path(fs::path(background.exe()).parent_path().string() + "/orvantel.ini");
    EXPECT_NE(log_text().find("Started, with " + ini), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("PS Vita: connected to 127.0.10.1:51966 | Playing: Some Game (ABCD12345)\r\n"),
              std::string::npos)
        << log_text();

    // "Start with Windows" writes the quoted path of this copy, then
    // removes it again.
    ASSERT_FALSE(run_value()) << *run_value();
    const std::string exe = windows_path(background.exe());
    ASSERT_EQ(poke("start-with-windows").status, 0);
    EXPECT_TRUE(wait_log("Start with Windows: on")) << log_text();
    const auto written = run_value();
    ASSERT_TRUE(written);
    EXPECT_NE(written->find("Orvantel    REG_SZ    \"" + exe + "\"\r\n"), std::string::npos) << *written;
    ASSERT_EQ(poke("start-with-windows").status, 0);
    EXPECT_TRUE(wait_log("Start with Windows: off")) << log_text();
    EXPECT_FALSE(run_value());
    ASSERT_EQ(poke("start-with-windows").status, 0);

    // "Open log": the program that shows .log files (Notepad, under wine)
    // gets the log.
    ASSERT_EQ(poke("open-log").status, 0);
    int editor = 0;
    EXPECT_TRUE(testsupport::wait_until(
        [&] { return (editor = process_with({"notepad.exe", "\\Orvantel\\orvantel.log"})) != 0; }, kLongDeadline));
    if (editor != 0)
        kill(editor, SIGKILL);
    EXPECT_EQ(log_text().find("Cannot open the log"), std::string::npos) << log_text();

    // Explorer restarted: the icon comes back.
    ASSERT_EQ(poke("taskbar-created").status, 0);
    EXPECT_TRUE(wait_log("Notification-area icon added again: the taskbar was restarted")) << log_text();

    const std::size_t seen = background.discord->events("set_activity").size();
    ASSERT_EQ(poke("quit").status, 0);
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
    EXPECT_TRUE(background.discord->wait_request(seen, is_clear));
    EXPECT_TRUE(in_order(log_text(), {"Quit chosen, exiting gracefully...\r\n", "Cleaning up...\r\n",
                                      "Notification-area icon removed\r\n", "Stopped\r\n"}))
        << log_text();
    // Ticked last, the value stays for the next login.
    const auto kept = run_value();
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->find("\"" + exe + "\""), std::string::npos) << *kept;
}

TEST(BackgroundProgram, PauseSharingClearsKeepsTheChoiceAndPlayHistoryOpensItsTable)
{
    Background background("127.0.10.40");
    ASSERT_TRUE(background.start_all("4242424240"));
    ASSERT_TRUE(background.discord->wait_request(0, playing("Some Game")));

    std::size_t seen = background.discord->events("set_activity").size();
    ASSERT_EQ(poke("pause-sharing").status, 0);
    EXPECT_TRUE(background.discord->wait_request(seen, is_clear));
    EXPECT_TRUE(wait_log("Pause sharing: on")) << log_text();
    EXPECT_TRUE(wait_log("Tooltip: Paused | Playing: Some Game (ABCD12345) (paused: not shown in Discord)\r\n")) << log_text();
    EXPECT_NE(testsupport::read_file(log_folder() + "/paused").find("paused=yes"), std::string::npos);
    seen = background.discord->events("set_activity").size();
    ASSERT_EQ(poke("pause-sharing").status, 0);
    EXPECT_TRUE(background.discord->wait_request(seen, playing("Some Game")));

    // The table is written beside the log and opened as the log is.
    ASSERT_EQ(poke("play-history").status, 0);
    int viewer = 0;
    EXPECT_TRUE(testsupport::wait_until(
        [&] { return (viewer = process_with({"notepad.exe", "\\Orvantel\\play-history.txt"})) != 0; },
        kLongDeadline));
    if (viewer != 0)
        kill(viewer, SIGKILL);
    // The game being played is listed from its start on.
    const std::string table = testsupport::read_file(log_folder() + "/play-history.txt");
    EXPECT_NE(table.find("Some Game                          ABCD12345        1     0:00"), std::string::npos) << table;
    EXPECT_EQ(log_text().find("Cannot open the play history"), std::string::npos) << log_text();
    ASSERT_EQ(poke("quit").status, 0);
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
}

TEST(BackgroundProgram, TooltipWaitsForDiscordThenFollowsTheGameAndTheHandheldAndTaskkillStopsIt)
{
    TempDir titles;
    const std::string titleFile = titles.write_file("title", "Some Game\n");
    Background background("127.0.10.2", {"--title-file", titleFile});
    ASSERT_TRUE(background.handheld->listening());
    background.write_ini("4242424212", "statusDisplay=member list\r\n");
    background.program = background.start();
    EXPECT_TRUE(wait_log("Warning: statusDisplay \"member list\" in orvantel.ini is not name, state or details; "
                         "it is left unset\r\n"))
        << log_text();

    // Discord is not running yet, as at login.
    EXPECT_TRUE(wait_log("Tooltip: Not shown: waiting for Discord | Start Discord's desktop app on this computer\r\n")) << log_text();
    ASSERT_TRUE(background.start_discord());
    EXPECT_TRUE(background.discord->wait_request(0, playing("Some Game")));
    EXPECT_TRUE(wait_log("Tooltip: Shown in Discord: Some Game | Playing: Some Game (ABCD12345)\r\n")) << log_text();

    const Finished shown = poke("icon");
    ASSERT_EQ(shown.status, 0) << shown.errors;

    // Another game: shown as well, in the same drawing.
    titles.write_file("title", "Other Game\n");
    EXPECT_TRUE(wait_log("Tooltip: Shown in Discord: Other Game | Playing: Other Game (ABCD12345)\r\n")) << log_text();
    EXPECT_TRUE(background.discord->wait_request(0, playing("Other Game")));
    EXPECT_EQ(poke("icon").output, shown.output);

    // The handheld gone: nothing is shown, and the icon is drawn so.
    // (The tooltip said so once already, before the first record.)
    background.handheld.reset();
    EXPECT_TRUE(testsupport::wait_until(
        [] {
            return testsupport::count_of(log_text(), "Tooltip: Not shown: no PS Vita connected | PS Vita: connecting "
                                                     "to 127.0.10.2:51966\r\n") == 2;
        },
        kLongDeadline))
        << log_text();
    const Finished notShown = poke("icon");
    ASSERT_EQ(notShown.status, 0) << notShown.errors;
    EXPECT_NE(notShown.output, shown.output) << log_text();

    // taskkill without /f asks the program's windows to close.
    const Finished killed = run(on_display(under_wine("taskkill", {"/im", "orvantelw.exe"})));
    EXPECT_EQ(killed.status, 0) << killed.output << killed.errors;
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
    EXPECT_TRUE(in_order(log_text(), {"Asked to close, exiting gracefully...\r\n", "Cleaning up...\r\n", "Stopped\r\n"}))
        << log_text();
    EXPECT_TRUE(testsupport::wait_until([&] { return !background.discord->events("disconnected").empty(); },
                                        kLongDeadline));
}

// With a refresh far longer than the test's waits, the tooltip follows the
// handheld's first record and Discord's READY as they come, mid-pass.
TEST(BackgroundProgram, TooltipFollowsAChangeMidPass)
{
    Background background("127.0.10.7");
    ASSERT_TRUE(background.handheld->listening());
    background.write_ini("4242424213", "", 600000);
    background.program = background.start();
    EXPECT_TRUE(wait_log("Tooltip: Not shown: waiting for Discord | Start Discord's desktop app on this computer\r\n")) << log_text();
    ASSERT_TRUE(background.start_discord());
    EXPECT_TRUE(wait_log("Tooltip: Shown in Discord: Some Game | Playing: Some Game (ABCD12345)\r\n")) << log_text();
    EXPECT_TRUE(background.discord->wait_request(0, playing("Some Game")));
    ASSERT_EQ(poke("quit").status, 0);
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
}

TEST(BackgroundProgram, SecondStartLeavesTheFirstAndTheSessionEndStopsInOrderWithTheMenuOpen)
{
    Background background("127.0.10.3");
    background.add_console_program();
    ASSERT_TRUE(background.start_all("4242424213"));
    ASSERT_TRUE(wait_log("Notification-area icon added\r\n")) << log_text();
    ASSERT_TRUE(background.discord->wait_request(0, playing("Some Game")));

    // The second says which one runs, and ends when told it was heard.
    const auto second = background.start();
    Finished box;
    EXPECT_TRUE(testsupport::wait_until([&] { return (box = poke("message-box")).status == 0; }, kLongDeadline))
        << box.errors;
    // "… process <digits>. Its icon is in the notification area of the taskbar …"
    const std::string said = trimmed(box.output);
    const std::string named = "Orvantel is already running: the tray program, process ";
    const std::size_t digits = said.rfind(named, 0) == 0 ? said.find_first_not_of("0123456789", named.size()) : 0;
    EXPECT_GT(digits, named.size()) << box.output;
    ASSERT_LT(digits, said.size()) << box.output;
    const std::string icon = ". Its icon is in the notification area of the taskbar ";
    EXPECT_EQ(said.compare(digits, icon.size(), icon), 0) << box.output;
    EXPECT_EQ(second->wait_exit(kLongDeadline), 1);
    EXPECT_EQ(trimmed(poke("windows").output), "1");

    // So does the console program beside it; what publishes nothing runs.
    const std::string console = fs::path(background.exe()).parent_path().string() + "/orvantel.exe";
    const Finished refused = run(under_wine(console, {}, fs::path(console).parent_path().string()));
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.errors.find("Orvantel is already running: the tray program, process "), std::string::npos)
        << refused.output << refused.errors;
    const Finished version = run(under_wine(console, {"--version"}));
    EXPECT_EQ(version.status, 0) << version.errors;
    EXPECT_EQ(version.output.rfind("orvantel ", 0), 0u) << version.output;

    // Asked whether the session may end: yes at once, and nothing stops
    // before the session really ends; a cancelled end changes nothing.
    const Finished asked = poke("query-end-session");
    EXPECT_EQ(asked.status, 0);
    EXPECT_EQ(trimmed(asked.output), "1");
    EXPECT_EQ(poke("cancel-end-session").status, 0);
    ASSERT_EQ(poke("taskbar-created").status, 0);
    EXPECT_TRUE(wait_log("Notification-area icon added again")) << log_text();
    EXPECT_EQ(log_text().find("exiting gracefully"), std::string::npos) << log_text();

    // The session ends while the user has the menu open: the stop is done
    // before the message returns, as Windows may end the process right after.
    const Finished menu = poke("menu");
    EXPECT_EQ(menu.status, 0) << menu.errors;
    EXPECT_EQ(trimmed(menu.output), "shown");
    const std::size_t seen = background.discord->events("set_activity").size();
    EXPECT_EQ(poke("end-session").status, 0);
    EXPECT_TRUE(in_order(log_text(), {"Windows session ending, exiting gracefully...\r\n", "Cleaning up...\r\n",
                                      "Notification-area icon removed\r\n", "Stopped\r\n"}))
        << log_text();
    EXPECT_TRUE(background.discord->wait_request(seen, is_clear));
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
}

TEST(BackgroundProgram, MissingIniIsOneMessageBoxWithTheConsoleProgramsText)
{
    Background background("127.0.10.4");
    const auto program = background.start();
    Finished box;
    EXPECT_TRUE(testsupport::wait_until([&] { return (box = poke("message-box")).status == 0; }, kLongDeadline))
        << box.errors;
    const std::string text = trimmed(box.output);
    EXPECT_EQ(text.rfind("Failed to find ini file", 0), 0u) << text;
    EXPECT_NE(text.find("Looked for orvantel.ini in "), std::string::npos) << text;
    EXPECT_EQ(program->wait_exit(kLongDeadline), 1);
}

TEST(BackgroundProgram, ALogLeftFullIsKeptAsTheOlderOneAndANewOneStarted)
{
    Background background("127.0.10.5");
    fs::create_directories(log_folder());
    std::string full;
    while (full.size() < 1024 * 1024)
        full += "2026-01-01 00:00:00 a line of an earlier run\r\n";
    testsupport::TempDir scratch;
    fs::copy_file(scratch.write_file("full", full), log_path());
    fs::copy_file(scratch.write_file("older", "the oldest line\r\n"), log_path() + ".1");

    ASSERT_TRUE(background.start_all("4242424215"));
    ASSERT_TRUE(wait_log("Notification-area icon added\r\n")) << log_text().substr(0, 200);
    EXPECT_EQ(testsupport::read_file(log_path() + ".1"), full);
    EXPECT_EQ(log_text().find("an earlier run"), std::string::npos);
    EXPECT_LT(log_text().size(), 64u * 1024);

    ASSERT_EQ(poke("quit").status, 0);
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
}

// A user's folders may have any name, also one that the ANSI code page
// cannot hold: the program's own (unzipped into 日本), where its
// orvantel.ini is, and LocalAppData (under a user named Łukasz), where the
// log goes. The Run value names the program as it is: read back, it counts
// as this copy's, so the second choice turns it off.
TEST(BackgroundProgram, WorksFromAndIntoFoldersOfAnyName)
{
    TempDir profile;
    const std::string localAppData = profile.path() + "/\xC5\x81ukasz/AppData/Local";
    const LocalAppData known(localAppData);
    const std::string logs = localAppData + "/Orvantel";
    Background background("127.0.10.7", {}, "\xE6\x97\xA5\xE6\x9C\xAC");
    ASSERT_TRUE(background.start_all("4242424217"));

    EXPECT_TRUE(wait_log("Tooltip: Shown in Discord: Some Game | Playing: Some Game (ABCD12345)\r\n", logs)) << log_text(logs);
    const std::string ini = windows_path(fs::path(background.exe()).parent_path().string() + "/orvantel.ini");
    EXPECT_NE(log_text(logs).find("Started, with " + ini + "\r\n"), std::string::npos) << log_text(logs);
    ASSERT_EQ(poke("start-with-windows").status, 0);
    EXPECT_TRUE(wait_log("Start with Windows: on, for " + windows_path(background.exe()) + "\r\n", logs))
        << log_text(logs);
    ASSERT_EQ(poke("start-with-windows").status, 0);
    EXPECT_TRUE(wait_log("Start with Windows: off\r\n", logs)) << log_text(logs);

    ASSERT_EQ(poke("quit").status, 0);
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
    EXPECT_FALSE(fs::exists(log_path())) << "a log in the default folder as well";
}

// Wine's own end of session, as at log-off: every top-level window of the
// prefix is asked and told, as Windows does. It also ends wine's desktop
// process, so this runs last.
TEST(BackgroundProgram, WinesSessionEndStopsItInOrder)
{
    Background background("127.0.10.6");
    ASSERT_TRUE(background.start_all("4242424216"));
    ASSERT_TRUE(wait_log("Notification-area icon added\r\n")) << log_text();
    ASSERT_TRUE(background.discord->wait_request(0, playing("Some Game")));

    const std::size_t seen = background.discord->events("set_activity").size();
    const Finished ended = run(on_display(under_wine("wineboot", {"--end-session"})));
    EXPECT_EQ(ended.status, 0) << ended.errors;
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
    EXPECT_TRUE(background.discord->wait_request(seen, is_clear));
    EXPECT_TRUE(in_order(log_text(), {"Windows session ending, exiting gracefully...\r\n", "Cleaning up...\r\n",
                                      "Notification-area icon removed\r\n", "Stopped\r\n"}))
        << log_text();
}

// "Check setup" runs orvantel.exe --check beside it, whose report lands in
// the log while the bridge goes on.
TEST(BackgroundProgram, CheckSetupWritesTheConsoleProgramsReportIntoTheLog)
{
    Background background("127.0.10.7");
    background.add_console_program();
    ASSERT_TRUE(background.start_all("4242424211"));
    EXPECT_TRUE(wait_log("Tooltip: Shown in Discord: Some Game | Playing: Some Game (ABCD12345)\r\n")) << log_text();

    ASSERT_EQ(poke("check-setup").status, 0);
    EXPECT_TRUE(wait_log("Check setup: done, no problem found\r\n")) << log_text();
    // The verdict where the user looks: a small window with what was found.
    Finished report;
    EXPECT_TRUE(testsupport::wait_until([&] { return (report = poke("report")).status == 0; }, kLongDeadline))
        << report.errors;
    EXPECT_EQ(report.output.rfind("Orvantel: Check setup: no problem found\r\n", 0), 0u) << report.output;
    EXPECT_NE(report.output.find("\nDiscord user: alex (id 123456789012345678)\r"), std::string::npos)
        << report.output;
    EXPECT_NE(report.output.find("The whole report is in the log"), std::string::npos) << report.output;
    EXPECT_TRUE(in_order(log_text(), {"Check setup: ok       configuration file: ",
                                      "Check setup: ok       Discord answered at \\\\.\\pipe\\discord-ipc-0 (the one used)\r\n",
                                      "Check setup: ok       Discord user: alex (id 123456789012345678)\r\n",
                                      "Check setup: ok       handheld 127.0.10.7:51966 answered: Playing: Some Game "
                                      "(ABCD12345)\r\n"}))
        << log_text();

    ASSERT_EQ(poke("quit").status, 0);
    EXPECT_EQ(background.program->wait_exit(kLongDeadline), 0);
}

} // namespace
