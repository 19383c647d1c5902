// The Windows programs, as the zip ships them, under wine: orvantel.exe
// between the Linux stand-in handheld on loopback and the Windows stand-in
// Discord on its named pipe. Run by the Windows build's tests, which set
// WINE, WINEPREFIX (with a running wine server), ORVANTEL_WINDOWS_DIR (the
// unpacked zip), OBJDUMP (the cross objdump) and ORVANTEL_WINDOWS_C_CALLER
// (the library's C test program, built for Windows).

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include <rapidjson/document.h>

#include "handheld/stand_ins.h"
#include "support/process.h"
#include "wine/wine_support.h"

namespace {

using handheldtest::HandheldSim;
using testsupport::Process;
using testsupport::TempDir;
using namespace winetest;

// Everything `argv` writes to standard output, after it has ended with 0.
std::string output_of(const std::vector<std::string>& argv)
{
    testsupport::ProcessOptions options;
    options.argv = argv;
    Process process(options);
    const auto status = process.wait_exit();
    EXPECT_EQ(status, 0) << argv[0] << ": " << process.errors();
    return process.output();
}

// One run: the Linux stand-in handheld on `address`, the Windows stand-in
// Discord, and orvantel.exe in a folder of its own with an orvantel.ini
// written as a Windows editor would (CRLF).
class Bridge {
public:
    Bridge(std::string address, std::string appID, const std::vector<std::string>& handheldArgs = {},
           const std::vector<std::string>& discordArgs = {})
        : address_(std::move(address)), appID_(std::move(appID))
    {
        handheld = std::make_unique<HandheldSim>(address_, handheldArgs);
        discord = std::make_unique<WineDiscord>(dir_.path(), discordArgs);
    }

    // `moreIni` is appended to the [General] section.
    bool start(const std::string& moreIni = "")
    {
        if (!handheld->listening() || !discord->listening())
            return false;
        dir_.write_file("orvantel.ini", with_crlf("[General]\nvitaIP=" + address_ + "\nappID=" + appID_
                                                  + "\nupdateTimer=300\nvitaTimeout=1000\n" + moreIni));
        program = std::make_unique<Process>(under_wine(windows_program("orvantel.exe"), {}, dir_.path()));
        return true;
    }

    std::unique_ptr<HandheldSim> handheld;
    std::unique_ptr<WineDiscord> discord;
    std::unique_ptr<Process> program;

private:
    std::string address_;
    std::string appID_;
    TempDir dir_;
};

TEST(WindowsProgram, ShowsAndPublishesTheGameRegistersAndClearsOnCtrlC)
{
    Bridge bridge("127.0.9.1", "4242424201");
    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    ASSERT_TRUE(bridge.start());

    // The screen, line by line, with the console's CRLF line ends.
    EXPECT_TRUE(bridge.program->wait_output_contains(
        "Discord ID: 4242424201\r\nDiscord user: alex(#0) 123456789012345678\r\n"
        "PS Vita: connected to 127.0.9.1:51966\r\nPlaying: Some Game (ABCD12345)\r\n", kLongDeadline))
        << bridge.program->output();

    ASSERT_TRUE(bridge.discord->wait_request(0, playing("Some Game")));
    const auto after = static_cast<std::int64_t>(std::time(nullptr));
    const auto requests = bridge.discord->events("set_activity");
    const Event& sent = *std::find_if(requests.begin(), requests.end(), playing("Some Game"));
    const auto& shown = sent["args"]["activity"];
    EXPECT_EQ(std::string(shown["assets"]["large_image"].GetString()), "abcd12345");
    EXPECT_GE(shown["timestamps"]["start"].GetInt64(), before);
    EXPECT_LE(shown["timestamps"]["start"].GetInt64(), after);
    EXPECT_TRUE(sent["accepted"].GetBool());

    // The launch handler, with the quoted path of the exe that ran.
    const std::string registered = output_of({environment("WINE"), "reg", "query",
                                              "HKCU\\Software\\Classes\\discord-4242424201", "/s"});
    const std::string exe = windows_path(windows_program("orvantel.exe"));
    EXPECT_NE(registered.find("URL:Run game 4242424201 protocol"), std::string::npos) << registered;
    EXPECT_NE(registered.find("URL Protocol"), std::string::npos) << registered;
    EXPECT_NE(registered.find("shell\\open\\command\r\n    (Default)    REG_SZ    \"" + exe + "\""), std::string::npos)
        << registered;

    // Ctrl+C: wine hands SIGINT to the console's handlers as CTRL_C_EVENT.
    const std::size_t seen = bridge.discord->events("set_activity").size();
    bridge.program->send_signal(SIGINT);
    EXPECT_EQ(bridge.program->wait_exit(), 0);
    EXPECT_NE(bridge.program->errors().find("Caught signal 2, exiting gracefully...\r\nCleaning up...\r\n"),
              std::string::npos)
        << bridge.program->errors();
    EXPECT_TRUE(bridge.discord->wait_request(seen, is_clear));
    EXPECT_TRUE(testsupport::wait_until([&] { return !bridge.discord->events("disconnected").empty(); }));
}

TEST(WindowsProgram, ClearsThePresenceWhenTheHandheldGoes)
{
    Bridge bridge("127.0.9.2", "4242424202");
    ASSERT_TRUE(bridge.start());
    ASSERT_TRUE(bridge.discord->wait_request(0, playing("Some Game")));

    const std::size_t seen = bridge.discord->events("set_activity").size();
    bridge.handheld.reset();
    EXPECT_TRUE(bridge.discord->wait_request(seen, is_clear));
    EXPECT_TRUE(bridge.program->wait_output_contains(
        "PS Vita: connecting to 127.0.9.2:51966\r\n", kLongDeadline));
}

// The four lines of a frame under wine while the handheld runs Some Game.
std::string four_lines(const std::string& appID, const std::string& user, const std::string& address)
{
    return "Discord ID: " + appID + "\r\nDiscord user: " + user + "\r\nPS Vita: connected to " + address
        + ":51966\r\nPlaying: Some Game (ABCD12345)\r\n";
}

// Started before Discord, as at login: the presence comes once Discord's
// pipe is there, and the user with it; with Discord gone the user is too.
TEST(WindowsProgram, DiscordStartedLaterGetsThePresenceAndTakesTheUserAwayWhenItGoes)
{
    HandheldSim handheld("127.0.9.40");
    ASSERT_TRUE(handheld.listening());
    TempDir dir;
    dir.write_file("orvantel.ini", with_crlf("[General]\nvitaIP=127.0.9.40\nappID=4242424240\n"
                                             "updateTimer=300\nvitaTimeout=1000\n"));
    Process program(under_wine(windows_program("orvantel.exe"), {}, dir.path()));
    ASSERT_TRUE(program.wait_output_contains("Discord: no desktop client found\r\n", kLongDeadline))
        << program.output();

    auto discord = std::make_unique<WineDiscord>(dir.path());
    ASSERT_TRUE(discord->listening());
    ASSERT_TRUE(discord->wait_request(0, playing("Some Game")));
    const std::string known = four_lines("4242424240", "alex(#0) 123456789012345678", "127.0.9.40");
    ASSERT_TRUE(program.wait_output_contains(known, kLongDeadline)) << program.output();

    const std::size_t seen = program.output().size();
    discord.reset();
    EXPECT_TRUE(program.wait_output([&](const std::string& output) {
        return output.find(four_lines("4242424240", "not connected", "127.0.9.40"), seen) != std::string::npos;
    }, kLongDeadline)) << program.output().substr(seen);
}

TEST(WindowsProgram, RefusedApplicationIdIsShownBelowTheFourLines)
{
    struct Case {
        const char* address;
        const char* appID;
        std::vector<std::string> discordArgs;
    };
    for (const Case& refused : {
             Case{"127.0.9.4", "4242424204", {"--refuse-client-id", "4242424204"}},
             Case{"127.0.9.5", "my-user-name", {}},
         }) {
        SCOPED_TRACE(refused.appID);
        Bridge bridge(refused.address, refused.appID, {}, refused.discordArgs);
        ASSERT_TRUE(bridge.start());
        EXPECT_TRUE(bridge.program->wait_output_contains(
            four_lines(refused.appID, "not connected", refused.address) + "Discord says: Invalid Client ID (4000)\r\n",
            kLongDeadline))
            << bridge.program->output();
        EXPECT_TRUE(bridge.discord->process->wait_output_contains(": CLOSE 4000 Invalid Client ID"))
            << bridge.discord->process->output();
        const auto handshakes = bridge.discord->events("handshake");
        ASSERT_FALSE(handshakes.empty());
        EXPECT_EQ(std::string(handshakes.front()["client_id"].GetString()), refused.appID);
        EXPECT_FALSE(handshakes.front()["accepted"].GetBool());
        EXPECT_TRUE(bridge.discord->events("set_activity").empty());
    }
}

// What statusDisplay and imageURL make of the request, member for member,
// and what they leave on standard error.
TEST(WindowsProgram, LookKeysShapeTheRequestAndABadValueWarns)
{
    struct Case {
        const char* address;
        std::string ini;
        std::string statusDisplay;  // the member, with its comma, or nothing
        std::string assets;
        std::string warning;
    };
    const std::string plainAssets = R"({"large_image":"abcd12345"})";
    for (const Case& look : {
             Case{"127.0.9.6", "", "", plainAssets, ""},
             Case{"127.0.9.7", "statusDisplay=state\n", R"("status_display_type":1,)", plainAssets, ""},
             Case{"127.0.9.8", "imageURL=https://img.example/vita/{titleId}.png?id={TITLEID}\n", "",
                  R"({"large_image":"https://img.example/vita/abcd12345.png?id=ABCD12345","large_text":"Some Game"})",
                  ""},
             Case{"127.0.9.9", "statusDisplay=member list\n", "", plainAssets,
                  "Warning: statusDisplay \"member list\" in orvantel.ini is not name, state or details; "
                  "it is left unset\r\n"},
         }) {
        SCOPED_TRACE(look.ini.empty() ? "no new keys" : look.ini);
        Bridge bridge(look.address, "4242424206");
        ASSERT_TRUE(bridge.start(look.ini));
        ASSERT_TRUE(bridge.discord->wait_request(0, playing("Some Game")));
        const auto requests = bridge.discord->events("set_activity");
        const Event& sent = *std::find_if(requests.begin(), requests.end(), playing("Some Game"));
        EXPECT_TRUE(sent["accepted"].GetBool());
        // The pid is the Windows one, which this side has no name for.
        ASSERT_TRUE(sent["args"]["pid"].IsInt());
        EXPECT_GT(sent["args"]["pid"].GetInt(), 0);
        const auto& shown = sent["args"]["activity"];
        ASSERT_TRUE(shown.HasMember("timestamps"));
        EXPECT_EQ(discordtest::to_json(sent["args"]),
                  "{\"pid\":" + std::to_string(sent["args"]["pid"].GetInt())
                      + R"(,"activity":{"state":"Some Game",)" + look.statusDisplay + R"("timestamps":{"start":)"
                      + std::to_string(shown["timestamps"]["start"].GetInt64()) + R"(},"assets":)" + look.assets
                      + R"(,"instance":false}})");

        // Warnings come at start, long before the request.
        if (!look.warning.empty()) {
            EXPECT_TRUE(bridge.program->wait_errors_contains(look.warning)) << bridge.program->errors();
        }
        EXPECT_EQ(testsupport::count_of(bridge.program->errors(), "Warning:"), look.warning.empty() ? 0u : 1u)
            << bridge.program->errors();
    }
}

// `output` of a console under wine without the terminal sequences that wine
// writes around the text (hiding and showing the cursor, erasing); a move of
// the cursor to the right, which wine writes for a blank, is that many blanks.
std::string console_text(const std::string& output)
{
    std::string text;
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i] != '\x1b') {
            text += output[i];
            continue;
        }
        if (i + 1 < output.size() && output[i + 1] == '[') {
            // A control sequence ends in a byte from @ to ~.
            const std::size_t parameters = i + 2;
            for (i = parameters; i < output.size() && !(output[i] >= '@' && output[i] <= '~'); ++i) {
            }
            if (i < output.size() && output[i] == 'C') {
                const std::string count = output.substr(parameters, i - parameters);
                text.append(count.empty() ? 1 : std::stoul(count), ' ');
            }
        } else if (i + 1 < output.size() && output[i + 1] == ']') {
            // An operating system command (the window title) ends in BEL.
            for (i += 2; i < output.size() && output[i] != '\a'; ++i) {
            }
        }
    }
    return text;
}

// orvantel.exe started in `dir` on a pseudo-terminal, where wine gives it a
// console of its own.
testsupport::ProcessOptions in_a_console(const std::string& dir)
{
    testsupport::ProcessOptions options = under_wine(windows_program("orvantel.exe"), {}, dir);
    options.terminal = true;
    return options;
}

// What the console shows once a failed start asks for Enter, or at the
// deadline.
std::string text_once_enter_is_asked(Process& program)
{
    program.wait_output([](const std::string& out) {
        return console_text(out).find("Press Enter to close") != std::string::npos;
    }, kLongDeadline);
    return console_text(program.output());
}

// A program started by double-click has a console of its own, which closes
// with it: a failed start waits for Enter there. Wine gives a program that
// it runs on a pseudo-terminal such a console; on pipes it has none.
TEST(WindowsProgram, FailedStartWaitsForEnterOnlyInAConsoleOfItsOwn)
{
    TempDir dir;
    const std::string exeDir = windows_path(environment("ORVANTEL_WINDOWS_DIR"));
    const std::string here = windows_path(dir.path());
    const std::string looked =
        "Failed to find ini file\r\nLooked for orvantel.ini in " + here + " and in " + exeDir + ".\r\n";
    // The zip's example lies beside the program.
    const std::string message = looked + "Copy " + exeDir + "\\orvantel.ini.example to " + exeDir
        + "\\orvantel.ini and fill in appID; vitaIP=auto finds the handheld by itself.\r\n";

    Process fromPipes(under_wine(windows_program("orvantel.exe"), {}, dir.path()));
    EXPECT_EQ(fromPipes.wait_exit(kLongDeadline), 1);
    EXPECT_EQ(fromPipes.errors(), message);

    // Notepad with the extensions hidden saves orvantel.ini.txt.
    TempDir saved;
    saved.write_file("orvantel.ini.txt", "[General]\nappID=5\n");
    const std::string savedHere = windows_path(saved.path());
    Process hiddenEnding(under_wine(windows_program("orvantel.exe"), {}, saved.path()));
    EXPECT_EQ(hiddenEnding.wait_exit(kLongDeadline), 1);
    EXPECT_EQ(hiddenEnding.errors(), "Failed to find ini file\r\nLooked for orvantel.ini in " + savedHere + " and in "
                                         + exeDir + ".\r\n" + savedHere
                                         + "\\orvantel.ini.txt is not read: rename it to orvantel.ini (Windows may "
                                           "hide the .txt).\r\n");

    Process ownConsole(in_a_console(dir.path()));
    const std::string shown = text_once_enter_is_asked(ownConsole);
    ASSERT_NE(shown.find("Press Enter to close"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Failed to find ini file"), std::string::npos) << shown;
    EXPECT_NE(shown.find("fill in appID; vitaIP=auto"), std::string::npos) << shown;
    EXPECT_FALSE(ownConsole.wait_exit(1s)) << "it must wait for Enter";
    ownConsole.type("\r");
    EXPECT_EQ(ownConsole.wait_exit(kLongDeadline), 1);
}

// The failed start's message names folders of any name in a console as it
// does on pipes: the console gets the characters, not the UTF-8 bytes read
// in its code page.
TEST(WindowsProgram, FailedStartNamesAFolderOfAnyNameInAConsole)
{
    for (const char* folder : {"\xE6\x97\xA5\xE6\x9C\xAC" /* 日本 */, "\xC5\x81ukasz" /* Łukasz */}) {
        SCOPED_TRACE(folder);
        TempDir top;
        const std::string dir = top.path() + "/" + folder;
        std::filesystem::create_directory(dir);
        top.write_file(std::string(folder) + "/orvantel.ini.txt", "[General]\nappID=5\n");
        const std::string here = windows_path(dir);
        Process program(in_a_console(dir));
        const std::string shown = text_once_enter_is_asked(program);
        ASSERT_NE(shown.find("Press Enter to close"), std::string::npos) << shown;
        EXPECT_NE(shown.find("Looked for orvantel.ini in " + here + " "), std::string::npos) << shown;
        EXPECT_NE(shown.find(here + "\\orvantel.ini.txt is not read"), std::string::npos) << shown;
        // Wine's console drops a key typed before it reads its terminal.
        std::optional<int> status;
        for (int tries = 0; !status && tries < 60; ++tries) {
            program.type("\r");
            status = program.wait_exit(1s);
        }
        EXPECT_EQ(status, 1);
    }
}

// Started by Discord or by a shortcut without "Start in", the program has
// some other working directory: orvantel.ini beside orvantel.exe serves,
// in a folder of any name, also one that the ANSI code page cannot hold.
TEST(WindowsProgram, FindsTheFileBesideTheExecutableInAFolderOfAnyName)
{
    for (const char* folder : {"Orvantel", "\xE6\x97\xA5\xE6\x9C\xAC" /* 日本 */, "\xC5\x81ukasz" /* Łukasz */}) {
        SCOPED_TRACE(folder);
        TempDir installed;
        const std::string dir = installed.path() + "/" + folder;
        std::filesystem::create_directory(dir);
        std::filesystem::copy_file(windows_program("orvantel.exe"), dir + "/orvantel.exe");
        installed.write_file(std::string(folder) + "/orvantel.ini",
                             with_crlf("[General]\nvitaIP=127.0.15.20\nappID=4242424215\nupdateTimer=300\n"));
        TempDir elsewhere;
        Process program(under_wine(dir + "/orvantel.exe", {}, elsewhere.path()));
        EXPECT_TRUE(program.wait_output_contains("Discord ID: 4242424215\r\n", kLongDeadline)) << program.errors();
        program.send_signal(SIGINT);
        EXPECT_EQ(program.wait_exit(kLongDeadline), 0);
    }
}

bool has_name(const Event& event)
{
    return has_activity(event) && event["args"]["activity"].HasMember("name");
}

// The title comes from a file the test rewrites: a game, then the home screen.
TEST(WindowsProgram, ActivityNameGameSendsTheTitleAsNameButNoneOnTheHomeScreen)
{
    TempDir titles;
    const std::string titleFile = titles.write_file("title", "Some Game\n");
    Bridge bridge("127.0.9.10", "4242424210", {"--title-file", titleFile});
    ASSERT_TRUE(bridge.start("activityName=game\n"));
    ASSERT_TRUE(bridge.discord->wait_request(0, playing("Some Game")));
    auto requests = bridge.discord->events("set_activity");
    const Event& game = *std::find_if(requests.begin(), requests.end(), playing("Some Game"));
    ASSERT_TRUE(has_name(game)) << discordtest::to_json(game);
    EXPECT_EQ(std::string(game["args"]["activity"]["name"].GetString()), "Some Game");
    EXPECT_TRUE(game["accepted"].GetBool());

    titles.write_file("title", "\n");
    const std::size_t seen = requests.size();
    ASSERT_TRUE(bridge.discord->wait_request(seen, playing("LiveArea")));
    requests = bridge.discord->events("set_activity");
    const Event& home = *std::find_if(requests.begin() + static_cast<long>(seen), requests.end(), playing("LiveArea"));
    EXPECT_FALSE(has_name(home)) << discordtest::to_json(home);
    EXPECT_TRUE(home["accepted"].GetBool());
}

TEST(WindowsProgram, HiddenHomeScreenIsClearedAndAGamePublishedAgain)
{
    TempDir titles;
    const std::string titleFile = titles.write_file("title", "\n");
    Bridge bridge("127.0.9.11", "4242424211", {"--title-file", titleFile});
    ASSERT_TRUE(bridge.start("homeScreen=hide\n"));
    EXPECT_TRUE(bridge.program->wait_output_contains("Playing: LiveArea (livearea)\r\n", kLongDeadline))
        << bridge.program->output();
    ASSERT_TRUE(bridge.discord->wait_request(0, is_clear));

    titles.write_file("title", "Some Game\n");
    ASSERT_TRUE(bridge.discord->wait_request(0, playing("Some Game")));
    const std::size_t seen = bridge.discord->events("set_activity").size();
    titles.write_file("title", "\n");
    ASSERT_TRUE(bridge.discord->wait_request(seen, is_clear));
    for (const Event& request : bridge.discord->events("set_activity"))
        EXPECT_FALSE(playing("LiveArea")(request)) << discordtest::to_json(request);
}

TEST(WindowsLibrary, HundredEmojiFromACCallerAreFittedTo128UnitsAndAccepted)
{
    TempDir dir;
    WineDiscord discord(dir.path());
    ASSERT_TRUE(discord.listening());
    testsupport::ProcessOptions options;
    options.argv = {environment("WINE"), environment("ORVANTEL_WINDOWS_C_CALLER")};
    Process caller(options);
    EXPECT_EQ(caller.wait_exit(kLongDeadline), 0) << caller.output();
    const auto sets = discord.events("set_activity");
    ASSERT_EQ(sets.size(), 2u); // the presence, and the clear of the shutdown
    EXPECT_TRUE(sets[0]["accepted"].GetBool()) << discordtest::to_json(sets[0]);
    std::string emoji64;
    for (int i = 0; i < 64; ++i)
        emoji64 += "\xF0\x9F\x8E\xAE";
    const auto& activity = sets[0]["args"]["activity"];
    for (const char* text : {"name", "state", "details"})
        EXPECT_EQ(std::string(activity[text].GetString()), emoji64) << text;
    EXPECT_EQ(activity["type"], 3); // Watching
    EXPECT_EQ(activity["state_url"], "http://example.org/state");
    EXPECT_FALSE(activity["assets"].HasMember("small_url"));
    // The clear was answered before the pipe closed.
    EXPECT_FALSE(sets[1]["args"].HasMember("activity"));
    EXPECT_EQ(discord.events("replied").size(), 2u);
    discord.process->send_signal(SIGINT);
    EXPECT_EQ(discord.process->wait_exit(), 0);
}

// A Discord that floods PINGs and reads nothing: the program's answer waits
// on a full pipe when Ctrl+C comes; it still stops in order.
TEST(WindowsProgram, DiscordThatStopsReadingDoesNotHoldTheStop)
{
    Bridge bridge("127.0.9.12", "4242424212", {}, {"--flood-pings"});
    ASSERT_TRUE(bridge.start());
    ASSERT_TRUE(testsupport::wait_until([&] { return !bridge.discord->events("flood_stalled").empty(); },
                                        kLongDeadline));
    bridge.program->send_signal(SIGINT);
    EXPECT_EQ(bridge.program->wait_exit(), 0);
    EXPECT_NE(bridge.program->errors().find("Cleaning up...\r\n"), std::string::npos) << bridge.program->errors();
}

// A title outside the console's code page: a console shows it as the same
// characters (wine's console passes what it shows to its terminal, here a
// pseudo-terminal, as UTF-8), a pipe gets its UTF-8 bytes.
TEST(WindowsProgram, JapaneseTitleReachesConsoleAndPipeAsSent)
{
    const std::string title = "\xE3\x82\xB2\xE3\x83\xBC\xE3\x83\xA0 \xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88"; // ゲーム テスト
    struct Case {
        const char* name;
        const char* address;
        bool console;
    };
    for (const Case& shown : {Case{"console", "127.0.9.60", true}, Case{"pipe", "127.0.9.61", false}}) {
        SCOPED_TRACE(shown.name);
        HandheldSim handheld(shown.address, {"--title", title});
        ASSERT_TRUE(handheld.listening());
        TempDir dir;
        dir.write_file("orvantel.ini", with_crlf(std::string("[General]\nvitaIP=") + shown.address
                                                 + "\nappID=4242424260\nupdateTimer=300\nvitaTimeout=1000\n"));
        testsupport::ProcessOptions options = under_wine(windows_program("orvantel.exe"), {}, dir.path());
        options.terminal = shown.console;
        options.env["LANG"] = "C.UTF-8";
        Process program(options);
        EXPECT_TRUE(program.wait_output_contains("Playing: " + title + " (ABCD12345)", kLongDeadline))
            << program.output();
        program.send_signal(SIGINT);
        EXPECT_EQ(program.wait_exit(), 0);
    }
}

TEST(WindowsDiscordStandIn, RefusesAPipeInUseAndANameThatIsNoPipe)
{
    TempDir dir;
    WineDiscord first(dir.path());
    ASSERT_TRUE(first.listening());

    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    for (const Case& refused : {
             Case{{}, "\\\\.\\pipe\\discord-ipc-0 is in use by a running Discord client or stand-in"},
             Case{{"--socket", "C:\\discord-ipc-0"}, "C:\\discord-ipc-0 is not a pipe name"},
         }) {
        Process second(under_wine(windows_program("orvantel-discord-sim.exe"), refused.args));
        EXPECT_EQ(second.wait_exit(), 1);
        EXPECT_NE(second.errors().find(refused.error), std::string::npos) << second.errors();
    }
    // The one that listens is unharmed and still stops in order.
    first.process->send_signal(SIGINT);
    EXPECT_EQ(first.process->wait_exit(), 0);
}

// The zip's files, as unpacked by the Windows build's tests.
std::set<std::string> files_in(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(WindowsZip, HoldsOneFolderWithSelfContainedProgramsAndTextsWithCrlf)
{
    const std::string dir = environment("ORVANTEL_WINDOWS_DIR");
    // Unpacked afresh, so the folder is all the zip holds.
    const std::filesystem::path folder(dir);
    EXPECT_EQ(folder.filename(), "orvantel-" ORVANTEL_VERSION "-win64");
    EXPECT_EQ(files_in(folder.parent_path().string()), std::set<std::string>{folder.filename().string()});
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"orvantel.exe", "orvantelw.exe", "orvantel-handheld-sim.exe",
                                                     "orvantel-discord-sim.exe", "orvantel.ini.example",
                                                     "README.txt", "LICENSE.txt", "THIRD-PARTY-NOTICES.txt"}));
    // {in the zip, in the source tree}
    const std::pair<std::string, std::string> copies[] = {{"orvantel.ini.example", "orvantel.ini.example"},
                                                          {"LICENSE.txt", "LICENSE"}};
    for (const auto& [zipped, source] : copies)
        EXPECT_EQ(testsupport::read_file(dir + "/" + zipped), with_crlf(testsupport::read_file(SOURCE_DIR "/" + source)))
            << zipped;
    const std::string readme = testsupport::read_file(dir + "/README.txt");
    EXPECT_NE(readme.find("orvantelw.exe"), std::string::npos);
    const std::string notices = testsupport::read_file(dir + "/THIRD-PARTY-NOTICES.txt");
    for (const char* part : {"inih", "RapidJSON", "Boost Software License", "mingw-w64", "GCC RUNTIME LIBRARY EXCEPTION"})
        EXPECT_NE(notices.find(part), std::string::npos) << part;
    for (const std::string* text : {&readme, &notices})
        EXPECT_EQ(testsupport::count_of(*text, "\n"), testsupport::count_of(*text, "\r\n"));

    // Only system DLLs: the mingw runtime DLLs (libstdc++, libgcc,
    // libwinpthread) are linked in, and the debug sections are gone.
    for (const char* program :
         {"orvantel.exe", "orvantelw.exe", "orvantel-handheld-sim.exe", "orvantel-discord-sim.exe"}) {
        std::istringstream imports(output_of({environment("OBJDUMP"), "-p", dir + "/" + program}));
        std::set<std::string> dlls;
        const std::string label = "DLL Name: ";
        for (std::string line; std::getline(imports, line);)
            if (const auto at = line.find(label); at != std::string::npos)
                dlls.insert(line.substr(at + label.size()));
        EXPECT_FALSE(dlls.empty()) << program;
        for (const std::string& dll : dlls)
            EXPECT_TRUE(dll.rfind("lib", 0) != 0) << program << " needs " << dll;
        // Discovery asks the IP Helper for the adapters and the neighbour table.
        if (std::string(program) == "orvantel.exe") {
            EXPECT_EQ(dlls.count("IPHLPAPI.DLL"), 1u) << "orvantel.exe without the IP Helper";
        }
        const std::string sections = output_of({environment("OBJDUMP"), "-h", dir + "/" + program});
        EXPECT_EQ(sections.find(".debug_"), std::string::npos) << program;
    }
}

// Answered in an empty folder: no orvantel.ini is needed or read.
TEST(WindowsProgram, AnswersVersionAndHelpWithStatusZero)
{
    TempDir dir;
    const std::string usage = "Usage: orvantel [--check [title] [--verbose]]\r\n"
                              "       orvantel [--pause | --resume | --version | --help]\r\n"
                              "       orvantel --history [--csv [--sessions]]\r\n";
    const std::pair<const char*, std::string> answers[] = {{"--version", "orvantel " ORVANTEL_VERSION "\r\n"},
                                                           {"--help", usage}};
    for (const auto& [option, start] : answers) {
        Process program(under_wine(windows_program("orvantel.exe"), {option}, dir.path()));
        EXPECT_EQ(program.wait_exit(kLongDeadline), 0) << option << ": " << program.errors();
        EXPECT_EQ(program.output().substr(0, start.size()), start) << option;
    }
    // The DOS way of asking is no option here: it is named, with the usage.
    Process asked(under_wine(windows_program("orvantel.exe"), {"/?"}, dir.path()));
    EXPECT_EQ(asked.wait_exit(kLongDeadline), 2) << asked.errors();
    EXPECT_EQ(asked.errors().rfind("orvantel: unknown option /?\r\n" + usage, 0), 0u) << asked.errors();
    EXPECT_EQ(asked.output(), "");
}

} // namespace

namespace {

// The lines of a Windows program's output, without their CR LF.
std::vector<std::string> lines_of(const std::string& output)
{
    std::vector<std::string> lines;
    std::istringstream stream(output);
    for (std::string line; std::getline(stream, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start)
{
    for (const std::string& line : lines)
        if (line.rfind(start, 0) == 0)
            return true;
    return false;
}

TEST(WindowsProgram, CheckTellsNoDiscordAndAHandheldAwayThenPassesWithBoth)
{
    TempDir dir;
    dir.write_file("orvantel.ini", with_crlf("[General]\nvitaIP=127.0.9.70\nappID=123\nvitaTimeout=1000\n"));
    {
        Process check(under_wine(windows_program("orvantel.exe"), {"--check"}, dir.path()));
        EXPECT_EQ(check.wait_exit(kLongDeadline), 1) << check.output();
        const auto lines = lines_of(check.output());
        for (const std::string& start :
             {std::string("problem  Discord: none of the 10 places answered"),
              std::string("         tried \\\\.\\pipe\\discord-ipc-0: no answer"),
              std::string("         and 7 more (orvantel --check --verbose lists them all)"),
              std::string("problem  handheld 127.0.9.70:51966: cannot connect: ")})
            EXPECT_TRUE(has_line_starting(lines, start)) << start << "\nin:\n" << check.output();
        // The system's text within a sentence, with the error's number.
        EXPECT_EQ(check.output().find(".;"), std::string::npos) << check.output();
        EXPECT_NE(check.output().find(" (error 10061); check"), std::string::npos) << check.output();
    }

    HandheldSim handheld("127.0.9.70", {"--title", "Some Game", "--title-id", "ABCD12345"});
    WineDiscord discord(dir.path(), {"--user", "alex", "--user-id", "987"});
    ASSERT_TRUE(handheld.listening());
    ASSERT_TRUE(discord.listening());
    Process check(under_wine(windows_program("orvantel.exe"), {"--check"}, dir.path()));
    EXPECT_EQ(check.wait_exit(kLongDeadline), 0) << check.output();
    const auto lines = lines_of(check.output());
    for (const std::string& line :
         {std::string("ok       Discord answered at \\\\.\\pipe\\discord-ipc-0 (the one used)"),
          std::string("ok       Discord user: alex (id 987)"),
          std::string("ok       handheld 127.0.9.70:51966 answered: Playing: Some Game (ABCD12345)")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << "\nin:\n" << check.output();
    EXPECT_TRUE(discord.events("set_activity").empty());
}

} // namespace
