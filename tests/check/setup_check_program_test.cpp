// `orvantel --check`, the real program against the stand-ins: each broken
// setup is told as a problem, a sound one passes, and nothing is published.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "discord/sim_fixture.h"
#include "handheld/stand_ins.h"
#include "support/process.h"
#include "support/sealed_program.h"
#include "support/test_network.h"

namespace {

using handheldtest::HandheldSim;
using testsupport::Process;
using testsupport::TempDir;

const std::string kPlainSocket = "discord-ipc-0";
const std::string kFlatpakSocket = ".flatpak/com.discordapp.Discord/xdg-run/discord-ipc-0";
const std::string kVesktopSocket = ".flatpak/dev.vencord.Vesktop/xdg-run/discord-ipc-0";

struct BrokenSetup {
    const char* name;
    std::string discordSocket;      // under the runtime directory; empty: no Discord
    std::vector<std::string> discordArgs;
    bool handheld;                  // a stand-in answers at the pinned address
    std::string appID;
    std::string moreIni;
    int status;
    std::vector<std::string> lines; // each a whole line of the report, {dir} for the runtime directory
};

// `text` with each `marker` replaced by `value`.
std::string with_value(std::string text, const std::string& marker, const std::string& value)
{
    for (std::size_t at = text.find(marker); at != std::string::npos; at = text.find(marker, at + value.size()))
        text.replace(at, marker.size(), value);
    return text;
}

// One check run in a sealed directory; its report and exit status.
struct CheckRun {
    std::string output;
    std::optional<int> status;
};

CheckRun run_check(const TempDir& dir, const std::vector<std::string>& prefix = {}, bool privateNetwork = false,
                   const std::vector<std::string>& more = {})
{
    testsupport::ProcessOptions options = testsupport::sealed_program(dir, testsupport::bin_path("orvantel"), prefix);
    options.argv.push_back("--check");
    options.argv.insert(options.argv.end(), more.begin(), more.end());
    options.privateNetwork = privateNetwork;
    // The leak check of a sanitized build cannot run under a tracer, and
    // would end the traced run with an error of its own.
    if (!prefix.empty())
        options.env["ASAN_OPTIONS"] = "detect_leaks=0";
    Process program(options);
    CheckRun run;
    run.status = program.wait_exit();
    run.output = program.output();
    EXPECT_EQ(program.errors(), "");
    return run;
}

// Each of `lines` is a whole line of `output` (which starts with a line
// end); one that ends in "*" only starts one, for a warning whose wording
// belongs to the configuration reader.
void expect_lines(const std::string& output, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) {
        const bool prefix = !line.empty() && line.back() == '*';
        const std::string needle = "\n" + (prefix ? line.substr(0, line.size() - 1) : line + "\n");
        EXPECT_NE(output.find(needle), std::string::npos) << "missing: " << line << "\nin:\n" << output;
    }
}

TEST(SetupCheck, TellsEachBrokenSetupAndPassesASoundOne)
{
    const std::string user = "ok       Discord user: alex (id 123456789012345678)";
    const std::string handheldOk = "ok       handheld 127.0.26.1:51966 answered: Playing: Some Game (ABCD12345)";
    const BrokenSetup setups[] = {
        {"sound", kPlainSocket, {}, true, "123", "", 0,
         {"ok       Discord answered at {dir}/discord-ipc-0 (the one used)", user, handheldOk}},
        {"no Discord", "", {}, true, "123", "", 1,
         {"problem  Discord: none of the 90 places answered; start the Discord desktop app (a browser cannot be "
          "reached) as the same user and with the same rights as Orvantel",
          "         tried {dir}/discord-ipc-0: no answer",
          "         and 87 more (orvantel --check --verbose lists them all)", handheldOk}},
        {"signed out", kPlainSocket, {"--user-id", "", "--user", ""}, true, "123", "", 1,
         {"problem  Discord answered the handshake but named no user; sign in to the Discord desktop app, or "
          "restart it"}},
        {"wrong id", kPlainSocket, {"--refuse-client-id", "42"}, true, "42", "", 1,
         {"problem  Discord refused the handshake: Invalid Client ID (4000); appID must be the Application ID of "
          "your application in Discord's Developer Portal, not a user id"}},
        {"Flatpak only", kFlatpakSocket, {}, true, "123", "", 0,
         {"ok       Discord answered at {dir}/" + kFlatpakSocket + " (the one used)", user}},
        {"Vesktop Flatpak only", kVesktopSocket, {}, true, "123", "", 0,
         {"ok       Discord answered at {dir}/" + kVesktopSocket + " (the one used)", user}},
        {"handheld away", kPlainSocket, {}, false, "123", "", 1,
         {user, "problem  handheld 127.0.26.1:51966: cannot connect: Connection refused; check that the handheld is "
                "on, on the same network, and that its status service runs"}},
        {"bad value", kPlainSocket, {}, true, "123", "homeScreen=sometimes\n", 1,
         {"problem  homeScreen = sometimes: Warning: homeScreen*"}},
    };
    for (const BrokenSetup& setup : setups) {
        SCOPED_TRACE(setup.name);
        TempDir dir;
        std::unique_ptr<discordtest::Sim> discord;
        if (!setup.discordSocket.empty()) {
            const std::string socket = dir.path() + "/" + setup.discordSocket;
            std::filesystem::create_directories(std::filesystem::path(socket).parent_path());
            discord = std::make_unique<discordtest::Sim>(socket, dir.path() + "/discord.log", setup.discordArgs);
        }
        std::unique_ptr<HandheldSim> handheld;
        if (setup.handheld) {
            handheld = std::make_unique<HandheldSim>("127.0.26.1");
            ASSERT_TRUE(handheld->listening());
        }
        dir.write_file("orvantel.ini", testsupport::ini_text("127.0.26.1", setup.appID, 300, 1000, setup.moreIni));

        const CheckRun run = run_check(dir);
        EXPECT_EQ(run.status, setup.status) << run.output;
        std::vector<std::string> lines;
        for (const std::string& line : setup.lines)
            lines.push_back(with_value(line, "{dir}", dir.path()));
        expect_lines("\n" + run.output, lines);
        EXPECT_EQ(run.output.find("problem") == std::string::npos, setup.status == 0) << run.output;
        if (discord) { // a handshake only: nothing shown, nothing cleared
            EXPECT_TRUE(discord->events("set_activity").empty());
        }
    }
}

struct MistakeCase {
    const char* name;
    std::string ini;          // {host} for the handheld's address
    std::string line;         // a whole line of the report, or the start of one when it ends in "*"
};

// Each mistake a user makes in orvantel.ini is a problem of its own, beside
// its key when it is about one, in a setup that is otherwise sound.
TEST(SetupCheck, NamesEveryMistakeInTheFile)
{
    const std::string general = "[General]\nvitaIP={host}\nappID=123\n";
    const MistakeCase cases[] = {
        {"sound", general, ""},
        {"misspelt key", general + "updateTimre=300\n",
         "problem  Warning: line 4 of orvantel.ini: updateTimre is not a key of [General]; did you mean updateTimer?"},
        {"another program's spelling", general + "update_timer=300\n",
         "problem  Warning: line 4 of orvantel.ini: update_timer is not a key of [General]; did you mean updateTimer?"},
        {"unknown key", general + "foo=1\n",
         "problem  Warning: line 4 of orvantel.ini: foo is not a key of [General]; it is ignored (the keys: vitaIP*"},
        {"misspelt section", "[Genral]\nvitaIP={host}\nappID=123\n",
         "problem  Warning: [Genral] on line 1 of orvantel.ini is not [General], so its keys are not read*"},
        {"no section at all", "vitaIP={host}\nappID=123\n",
         "problem  Warning: line 1 of orvantel.ini: vitaIP comes before any section, so it is not read: write "
         "[General] above it"},
        {"blanks inside the brackets", "[ General ]\nvitaIP={host}\nappID=123\n",
         "problem  Warning: [ General ] on line 1 of orvantel.ini is not [General]*"},
        {"section nearly a title id", general + "[PCSE0012]\ntitle=P4G\n",
         "problem  Warning: [PCSE0012] on line 4 of orvantel.ini is not a title id*"},
        {"timing not a number", general + "vitaTimeout=abc\n",
         "problem  vitaTimeout = 5000: Warning: vitaTimeout \"abc\" in orvantel.ini is not a number of milliseconds; "
         "5000 is used"},
        {"placeholder text as appID", "[General]\nvitaIP={host}\nappID=<your Application ID>\n",
         "problem  appID = <your Application ID>: Warning: appID \"<your Application ID>\" in orvantel.ini is not all "
         "digits*"},
        {"quoted appID", "[General]\nvitaIP={host}\nappID=\"123\"\n", "problem  appID = \"123\": Warning: appID*"},
        {"full-width digits", "[General]\nvitaIP={host}\nappID=\xEF\xBC\x91\xEF\xBC\x92\n",
         "problem  appID = \xEF\xBC\x91\xEF\xBC\x92: Warning: appID*"},
        {"indented line", "[General]\nvitaIP={host}\nappID=123\n  updateTimer=3000\n",
         "problem  appID = 123?updateTimer=3000: Warning: line 4 of orvantel.ini begins with blanks, so it continues "
         "appID's value: remove them"},
        {"repeated key", general + "smallText=PS Vita\nsmallText=Handheld\n",
         "problem  smallText = PS Vita?Handheld: Warning: line 5 of orvantel.ini gives smallText again (first on line "
         "4)*"},
    };
    for (const MistakeCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const discordtest::Sim discord(dir.path() + "/" + kPlainSocket, dir.path() + "/discord.log");
        HandheldSim handheld("127.0.26.9");
        ASSERT_TRUE(handheld.listening());
        dir.write_file("orvantel.ini", with_value(c.ini, "{host}", "127.0.26.9"));
        const CheckRun run = run_check(dir);
        EXPECT_EQ(run.status, c.line.empty() ? 0 : 1) << run.output;
        if (!c.line.empty())
            expect_lines("\n" + run.output, {c.line});
    }
}

// The places that did not answer are named only when asked for: all of
// them with --verbose, the first few when none answered.
TEST(SetupCheck, NamesEveryPlaceLookedAtOnlyWithVerbose)
{
    TempDir dir;
    std::filesystem::create_directories(dir.path() + "/.flatpak/com.discordapp.Discord/xdg-run");
    const discordtest::Sim discord(dir.path() + "/" + kFlatpakSocket, dir.path() + "/discord.log");
    dir.write_file("orvantel.ini", testsupport::ini_text("127.0.26.10", "123", 300, 1000));
    const std::string tried = "\n         tried " + dir.path() + "/discord-ipc-0: no answer\n";
    const CheckRun plain = run_check(dir, {}, true);
    EXPECT_EQ(plain.output.find(tried), std::string::npos) << plain.output;
    const CheckRun verbose = run_check(dir, {}, true, {"--verbose"});
    EXPECT_NE(verbose.output.find(tried), std::string::npos) << verbose.output;
    EXPECT_NE(verbose.output.find("\nok       Discord answered at " + dir.path() + "/" + kFlatpakSocket), std::string::npos)
        << verbose.output;
}

TEST(SetupCheck, ReportsEveryKeyAndTheFileUsed)
{
    TempDir dir;
    dir.write_file("orvantel.ini", testsupport::ini_text("127.0.26.2", "", 300, 1000, "imageURL=https://x/{titleId}.png\n"));
    const CheckRun run = run_check(dir, {}, true);
    EXPECT_EQ(run.status, 1);
    expect_lines("\n" + run.output, {
        "ok       configuration file: " + dir.path() + "/orvantel.ini",
        "ok       vitaIP = 127.0.26.2",
        "problem  appID = NULL: Warning: appID*",
        "ok       updateTimer = 300",
        "ok       vitaTimeout = 1000",
        "ok       statusDisplay = (not set)",
        "ok       imageURL = https://x/{titleId}.png",
    });
}

TEST(SetupCheck, WithoutVitaIPAsksNoNameServer)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nappID=123\n");
    const CheckRun run = run_check(dir, {"/usr/bin/strace", "-f", "-e", "trace=connect", "-o", dir.path() + "/trace"}, true);
    EXPECT_EQ(run.status, 1);
    expect_lines("\n" + run.output, {"problem  handheld: vitaIP is not set; write vitaIP=auto, or the handheld's address"});
    EXPECT_EQ(testsupport::read_file(dir.path() + "/trace").find("AF_INET"), std::string::npos);
}

TEST(SetupCheck, WithoutAFileSaysWhereItLookedAndChecksNothingElse)
{
    TempDir dir;
    const CheckRun run = run_check(dir, {}, true);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("problem  configuration: no orvantel.ini found\n", 0), 0u) << run.output;
    EXPECT_EQ(run.output.find("Discord"), std::string::npos) << run.output;
}

// Control bytes in what Discord and the handheld send are shown as '?'.
TEST(SetupCheck, ControlBytesFromDiscordAndTheHandheldNeverReachTheTerminal)
{
    TempDir dir;
    discordtest::Sim discord(dir.path() + "/discord-ipc-0", dir.path() + "/discord.log",
                             {"--user", "al\x1b[2Jex", "--user-id", "7"});
    HandheldSim handheld("127.0.26.3", {"--title", "Bad\x1b]0;title\x07Game", "--title-id", "ABCD\x1b" "1234"});
    ASSERT_TRUE(handheld.listening());
    dir.write_file("orvantel.ini", testsupport::ini_text("127.0.26.3", "123", 300, 1000));
    const CheckRun run = run_check(dir);
    EXPECT_EQ(run.status, 0) << run.output;
    expect_lines("\n" + run.output, {"ok       Discord user: al?[2Jex (id 7)",
                                     "ok       handheld 127.0.26.3:51966 answered: Playing: Bad?]0;title?Game (ABCD?1234)"});
    for (char c : run.output)
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
}

TEST(SetupCheck, WithAutoAndNoNetworkSaysThereIsNoneToSearch)
{
    TempDir dir;
    dir.write_file("orvantel.ini", testsupport::ini_text("auto", "123", 300, 1000));
    const CheckRun run = run_check(dir, {}, true);
    EXPECT_EQ(run.status, 1);
    expect_lines("\n" + run.output,
                 {"problem  handheld (vitaIP=auto): no network to search, as no interface is a LAN (virtual, tunnel "
                  "and loopback links are left out); pin its address in vitaIP"});
}

// One sweep on a namespace LAN: the handheld found and asked, a host that
// only refuses left out; then, with the handheld gone, a problem.
TEST(SetupCheck, WithAutoSweepsOnceAndAsksTheHandheldsFound)
{
    if (!testsupport::TestNetwork::available())
        GTEST_SKIP() << "network namespaces need root, ip and nsenter";
    testsupport::TestNetwork net;
    const auto lan = net.add_segment("lan0", "10.52.1.1/24");
    const auto handheld = net.add_device(lan, "10.52.1.20/24", "02:00:00:52:01:20");
    net.add_device(lan, "10.52.1.30/24", "02:00:00:52:01:30"); // nothing listens: refuses
    TempDir dir;
    dir.write_file("orvantel.ini", testsupport::ini_text("auto", "123", 300, 1000));
    {
        testsupport::ProcessOptions options;
        options.argv = net.in_device(handheld);
        options.argv.insert(options.argv.end(), {testsupport::bin_path("orvantel-handheld-sim"), "--listen",
                                                 "0.0.0.0", "--title", "Far Game", "--title-id", "PCSE00120"});
        Process sim(options);
        ASSERT_TRUE(sim.wait_output_contains("Listening on ")) << sim.errors();
        const CheckRun run = run_check(dir, net.in_computer());
        expect_lines("\n" + run.output,
                     {"ok       handheld (vitaIP=auto): searched 10.52.1.0/24, 1 answered",
                      "ok       handheld 10.52.1.20:51966 answered: Playing: Far Game (PCSE00120)"});
    }
    const CheckRun away = run_check(dir, net.in_computer());
    EXPECT_EQ(away.status, 1);
    expect_lines("\n" + away.output,
                 {"problem  handheld (vitaIP=auto): none answered in 10.52.1.0/24; check that it is on the same "
                  "network (not a guest Wi-Fi) and that its status service runs"});
}

} // namespace
