// The Windows programs, as the zip ships them, under wine: orvantel.exe
// between the Linux stand-in handheld on loopback and the Windows stand-in
// Discord on its named pipe. Run by the Windows build's tests, which set
// WINE, WINEPREFIX (with a running wine server), ORVANTEL_WINDOWS_DIR (the
// unpacked zip), OBJDUMP (the cross objdump) and ORVANTEL_WINDOWS_C_CALLER
// (the library's C test program, built for Windows).

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>

#include <rapidjson/document.h>

#include "discord/sim_fixture.h"
#include "handheld/stand_ins.h"
#include "support/process.h"

namespace {

using handheldtest::HandheldSim;
using testsupport::Process;
using testsupport::TempDir;
using Event = rapidjson::Document;
using namespace std::chrono_literals;

// Discord accepts 5 activity updates per 20 s; a wine process also takes a
// moment to start.
constexpr auto kLongDeadline = 60s;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    if (!value || !*value)
        throw std::runtime_error(std::string(name) + " is not set: run this through the Windows build's ctest");
    return value;
}

std::string windows_program(const std::string& name)
{
    return environment("ORVANTEL_WINDOWS_DIR") + "/" + name;
}

// A Linux path as Windows programs under wine reach it: drive Z: is /.
std::string wine_path(const std::string& path)
{
    return "Z:" + path;
}

testsupport::ProcessOptions under_wine(const std::string& program, const std::vector<std::string>& args,
                                       const std::string& cwd = {})
{
    testsupport::ProcessOptions options;
    options.argv = {environment("WINE"), windows_program(program)};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    options.cwd = cwd;
    return options;
}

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

// The stand-in Discord under wine, with its --log read back as JSON events.
class WineDiscord {
public:
    explicit WineDiscord(const std::string& dir, const std::vector<std::string>& args = {})
        : log_(dir + "/discord.log")
    {
        std::vector<std::string> all = {"--log", wine_path(log_)};
        all.insert(all.end(), args.begin(), args.end());
        process = std::make_unique<Process>(under_wine("orvantel-discord-sim.exe", all));
    }

    bool listening() { return process->wait_output_contains("listening on \\\\.\\pipe\\discord-ipc-0"); }

    std::vector<Event> events(const std::string& name) const { return discordtest::read_events(log_, name); }

    // Waits for a SET_ACTIVITY after the first `after` that satisfies `matches`.
    bool wait_request(std::size_t after, const std::function<bool(const Event&)>& matches)
    {
        return testsupport::wait_until([&] {
            const auto requests = events("set_activity");
            for (std::size_t i = after; i < requests.size(); ++i)
                if (matches(requests[i]))
                    return true;
            return false;
        }, kLongDeadline);
    }

    std::unique_ptr<Process> process;

private:
    std::string log_;
};

bool has_activity(const Event& event)
{
    return event["args"].HasMember("activity");
}

std::function<bool(const Event&)> playing(const std::string& title)
{
    return [title](const Event& event) {
        return has_activity(event) && event["args"]["activity"].HasMember("state")
            && event["args"]["activity"]["state"] == title.c_str();
    };
}

bool is_clear(const Event& event)
{
    return !has_activity(event);
}

std::string with_crlf(const std::string& text)
{
    std::string converted;
    for (char c : text) {
        if (c == '\n')
            converted += '\r';
        converted += c;
    }
    return converted;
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
        program = std::make_unique<Process>(under_wine("orvantel.exe", {}, dir_.path()));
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
    std::string exe = wine_path(windows_program("orvantel.exe"));
    std::replace(exe.begin(), exe.end(), '/', '\\');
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

// A program started by double-click has a console of its own, which closes
// with it: a failed start waits for Enter there. Wine gives a program that
// it runs on a pseudo-terminal such a console; on pipes it has none.
TEST(WindowsProgram, FailedStartWaitsForEnterOnlyInAConsoleOfItsOwn)
{
    TempDir dir;
    std::string exeDir = wine_path(windows_program(""));
    exeDir.pop_back();
    std::replace(exeDir.begin(), exeDir.end(), '/', '\\');
    const std::string message = "Failed to find ini file\r\nLooked for orvantel.ini in the working directory and in "
        + exeDir + "; copy orvantel.ini.example to one of them as orvantel.ini and fill in appID and vitaIP\r\n";

    Process fromPipes(under_wine("orvantel.exe", {}, dir.path()));
    EXPECT_EQ(fromPipes.wait_exit(kLongDeadline), 1);
    EXPECT_EQ(fromPipes.errors(), message);

    testsupport::ProcessOptions options = under_wine("orvantel.exe", {}, dir.path());
    options.terminal = true;
    Process ownConsole(options);
    ASSERT_TRUE(ownConsole.wait_output([](const std::string& out) {
        return console_text(out).find("Press Enter to close") != std::string::npos;
    }, kLongDeadline)) << ownConsole.output();
    const std::string shown = console_text(ownConsole.output());
    EXPECT_NE(shown.find("Failed to find ini file"), std::string::npos) << shown;
    EXPECT_NE(shown.find("fill in appID and vitaIP"), std::string::npos) << shown;
    EXPECT_FALSE(ownConsole.wait_exit(1s)) << "it must wait for Enter";
    ownConsole.type("\r");
    EXPECT_EQ(ownConsole.wait_exit(kLongDeadline), 1);
}

// Started by Discord or by a shortcut without "Start in", the program has
// some other working directory: orvantel.ini beside orvantel.exe serves.
TEST(WindowsProgram, FindsTheFileBesideTheExecutable)
{
    TempDir installed;
    std::filesystem::copy_file(windows_program("orvantel.exe"), installed.path() + "/orvantel.exe");
    installed.write_file("orvantel.ini", with_crlf("[General]\nvitaIP=127.0.15.20\nappID=4242424215\nupdateTimer=300\n"));
    TempDir elsewhere;
    testsupport::ProcessOptions options;
    options.argv = {environment("WINE"), installed.path() + "/orvantel.exe"};
    options.cwd = elsewhere.path();
    Process program(options);
    EXPECT_TRUE(program.wait_output_contains("Discord ID: 4242424215\r\n", kLongDeadline)) << program.errors();
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(kLongDeadline), 0);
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
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_TRUE(sets[0]["accepted"].GetBool()) << discordtest::to_json(sets[0]);
    std::string emoji64;
    for (int i = 0; i < 64; ++i)
        emoji64 += "\xF0\x9F\x8E\xAE";
    const auto& activity = sets[0]["args"]["activity"];
    for (const char* text : {"name", "state", "details"})
        EXPECT_EQ(std::string(activity[text].GetString()), emoji64) << text;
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
        testsupport::ProcessOptions options = under_wine("orvantel.exe", {}, dir.path());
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
        Process second(under_wine("orvantel-discord-sim.exe", refused.args));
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
    const std::pair<const char*, std::string> answers[] = {{"--version", "orvantel " ORVANTEL_VERSION "\r\n"},
                                                           {"--help", "Usage: orvantel [--version | --help]\r\n"}};
    for (const auto& [option, start] : answers) {
        Process program(under_wine("orvantel.exe", {option}, dir.path()));
        EXPECT_EQ(program.wait_exit(kLongDeadline), 0) << option << ": " << program.errors();
        EXPECT_EQ(program.output().substr(0, start.size()), start) << option;
    }
}

} // namespace
