// The real program with vitaIP=auto on a test network of namespaces
// (support/test_network.h): stand-in handhelds, hosts that are silent,
// refuse, send the wrong tag or never send, and links that must never see a
// probe.

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <memory>

#include "discord/sim_fixture.h"
#include "support/process.h"
#include "support/sealed_program.h"
#include "support/tcp_sockets.h"
#include "support/test_network.h"

namespace {

using testsupport::Process;
using testsupport::TempDir;
using testsupport::TestNetwork;
using testsupport::wait_until;

// A stand-in on 0.0.0.0 inside `device`, so it serves whatever address the
// device has.
std::unique_ptr<Process> stand_in(const TestNetwork& net, const TestNetwork::Device& device,
                                  const std::vector<std::string>& args = {})
{
    testsupport::ProcessOptions options;
    options.argv = net.in_device(device);
    options.argv.insert(options.argv.end(), {testsupport::bin_path("orvantel-handheld-sim"), "--listen", "0.0.0.0"});
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    auto process = std::make_unique<Process>(options);
    EXPECT_TRUE(process->wait_output_contains("Listening on ")) << process->errors();
    return process;
}

std::size_t connections(const Process& sim)
{
    return testsupport::count_of(sim.output(), " sent ");
}

// The program in the computer's namespace with vitaIP=auto.
std::unique_ptr<Process> start_program(const TestNetwork& net, const TempDir& dir, long updateTimer = 200,
                                       long vitaTimeout = 300)
{
    dir.write_file("orvantel.ini", testsupport::ini_text("auto", "123", updateTimer, vitaTimeout));
    return std::make_unique<Process>(
        testsupport::sealed_program(dir, testsupport::bin_path("orvantel"), net.in_computer()));
}

// Sockets the process holds: a sweep holds one per probe in flight.
std::size_t open_sockets(int pid)
{
    std::size_t count = 0;
    const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR* dir = opendir(fds.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        char target[256];
        const ssize_t size = readlink((fds + "/" + entry->d_name).c_str(), target, sizeof target - 1);
        if (size > 0 && std::string(target, static_cast<std::size_t>(size)).rfind("socket:", 0) == 0)
            ++count;
    }
    if (dir)
        closedir(dir);
    return count;
}

// The sweep is over once the program holds no more than its own few
// sockets (poller, Discord, netlink) for a moment.
bool sweep_finished(const Process& program)
{
    return wait_until([&] { return open_sockets(program.pid()) <= 4; });
}

void stop(Process& program)
{
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_EQ(program.errors(), "Caught signal 2, exiting gracefully...\nCleaning up...\n");
}

class DiscoveryProgram : public testing::Test {
protected:
    void SetUp() override
    {
        if (!TestNetwork::available())
            GTEST_SKIP() << "network namespaces need root, ip and nsenter";
        net = std::make_unique<TestNetwork>();
    }

    std::unique_ptr<TestNetwork> net;
    TempDir dir;
};

TEST_F(DiscoveryProgram, FindsTheHandheldAndProbesNoVirtualOrTunnelLink)
{
    const auto lan = net->add_segment("lan0", "10.50.1.1/24");
    const auto handheld = net->add_device(lan, "10.50.1.20/24", "02:00:00:50:01:20");
    net->add_device(lan, "10.50.1.30/24", "02:00:00:50:01:30"); // refuses: nothing listens
    const auto impostor = net->add_device(lan, "10.50.1.40/24", "02:00:00:50:01:40");
    const auto mute = net->add_device(lan, "10.50.1.50/24", "02:00:00:50:01:50");
    // A container network and a container's link, each with a handheld of
    // its own, and a tun and a tap named like a card.
    const auto docker = net->add_segment("docker0", "172.17.0.1/24");
    const auto dockerHandheld = net->add_device(docker, "172.17.0.2/24", "02:00:00:17:00:02");
    const auto veth = net->add_segment("veth3f2a9c1", "172.18.0.1/24");
    const auto vethHandheld = net->add_device(veth, "172.18.0.2/24", "02:00:00:18:00:02");
    // Without /dev/net/tun the kernel offers no tun or tap: the rest still runs.
    const bool tuns = TestNetwork::tun_available();
    if (tuns) {
        net->add_tun("vpn0", "10.8.0.2/24", false);
        net->add_tun("eth7", "10.9.0.2/24", true);
    } else {
        std::cerr << "no /dev/net/tun: the tun and tap links are left out\n";
    }

    const auto sim = stand_in(*net, handheld);
    const auto wrongTag = stand_in(*net, impostor, {"--tag", "0xDEADBEEF", "--title", "Impostor"});
    const auto neverSends = stand_in(*net, mute, {"--delay", "3600000", "--title", "Mute"});
    const auto dockerSim = stand_in(*net, dockerHandheld);
    const auto vethSim = stand_in(*net, vethHandheld);
    const unsigned long dockerBefore = net->packets_into(docker);
    const unsigned long vethBefore = net->packets_into(veth);

    auto program = start_program(*net, dir);
    EXPECT_TRUE(program->wait_output_contains("PS Vita: searching 10.50.1.0/24\n")) << program->output();
    EXPECT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.1.20:51966\n"
                                              "Playing: Some Game (ABCD12345)\n")) << program->output();
    // The impostors were asked and turned down, and the sweep has ended.
    EXPECT_TRUE(wait_until([&] { return connections(*wrongTag) >= 1; }));
    EXPECT_TRUE(sweep_finished(*program));
    stop(*program);

    const std::string out = program->output();
    EXPECT_EQ(out.find("Impostor"), std::string::npos);
    EXPECT_EQ(out.find("Mute"), std::string::npos);
    EXPECT_EQ(out.find("10.50.1.30:"), std::string::npos);
    EXPECT_EQ(out.find("10.50.1.40:"), std::string::npos);
    EXPECT_EQ(out.find("10.50.1.50:"), std::string::npos);
    EXPECT_EQ(out.find("Several PS Vitas"), std::string::npos);
    EXPECT_EQ(connections(*dockerSim), 0u);
    EXPECT_EQ(connections(*vethSim), 0u);
    EXPECT_EQ(net->packets_into(docker), dockerBefore) << "a packet went into the container network";
    EXPECT_EQ(net->packets_into(veth), vethBefore) << "a packet went into the container link";
    if (tuns) {
        EXPECT_EQ(net->packets_into_tun("vpn0"), 0u);
        EXPECT_EQ(net->packets_into_tun("eth7"), 0u);
    }
}

TEST_F(DiscoveryProgram, TwoHandheldsAreBothNamedWithHowToPickOne)
{
    const auto lan = net->add_segment("lan0", "10.50.2.1/24");
    const auto first = net->add_device(lan, "10.50.2.20/24", "02:00:00:50:02:20");
    const auto second = net->add_device(lan, "10.50.2.21/24", "02:00:00:50:02:21");
    const auto one = stand_in(*net, first);
    const auto other = stand_in(*net, second, {"--title", "Other Game"});

    auto program = start_program(*net, dir);
    EXPECT_TRUE(program->wait_output([](const std::string& out) {
        return out.find("Several PS Vitas answered: 10.50.2.20, 10.50.2.21; to pick one, set vitaIP=<address> in "
                        "orvantel.ini\n") != std::string::npos
            || out.find("Several PS Vitas answered: 10.50.2.21, 10.50.2.20; to pick one, set vitaIP=<address> in "
                        "orvantel.ini\n") != std::string::npos;
    })) << program->output();
    EXPECT_NE(program->output().find("PS Vita: connected to 10.50.2.2"), std::string::npos);
    stop(*program);
}

TEST_F(DiscoveryProgram, FindsTheHandheldOnA22AndCutsA16ToItsOwn24)
{
    const auto wide = net->add_segment("lan0", "10.51.0.1/22");
    const auto handheld = net->add_device(wide, "10.51.3.200/22", "02:00:00:51:03:c8");
    const auto sixteen = net->add_segment("eth1", "10.60.5.1/16");
    const auto outside = net->add_device(sixteen, "10.60.7.9/16", "02:00:00:60:07:09");
    const auto sim = stand_in(*net, handheld);
    const auto outsideSim = stand_in(*net, outside, {"--title", "Outside"});

    auto program = start_program(*net, dir);
    EXPECT_TRUE(program->wait_output_contains("PS Vita: connected to 10.51.3.200:51966\n")) << program->output();
    EXPECT_NE(program->output().find("eth1: 10.60.0.0/16 is wider than /22; searching only 10.60.5.0/24\n"),
              std::string::npos) << program->output();
    EXPECT_TRUE(sweep_finished(*program));
    stop(*program);
    EXPECT_NE(program->output().find("PS Vita: searching 10.51.0.0/22, 10.60.5.0/24\n"), std::string::npos);
    EXPECT_EQ(connections(*outsideSim), 0u) << "probed outside the own /24 of a /16";
}

std::string state_file(const TempDir& dir)
{
    return testsupport::read_file(dir.path() + "/state/orvantel/handheld");
}

TEST_F(DiscoveryProgram, FollowsAMoveAndTheStateFileMakesTheNextStartConnectAtOnce)
{
    const auto lan = net->add_segment("lan0", "10.50.3.1/24");
    auto handheld = net->add_device(lan, "10.50.3.20/24", "02:00:00:50:03:20");
    const auto witness = net->add_device(lan, "10.50.3.99/24", "02:00:00:50:03:99"); // refuses every sweep's probe
    const auto sim = stand_in(*net, handheld);

    auto program = start_program(*net, dir);
    ASSERT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.3.20:51966\n")) << program->output();
    EXPECT_TRUE(wait_until([&] {
        return state_file(dir).find("address=10.50.3.20\nhardware=02:00:00:50:03:20\n") != std::string::npos;
    })) << state_file(dir);

    const std::size_t moved = program->output().size();
    net->move_device(handheld, "10.50.3.33/24");
    EXPECT_TRUE(program->wait_output([moved](const std::string& out) {
        return out.find("PS Vita: connected to 10.50.3.33:51966\nPlaying: Some Game", moved) != std::string::npos;
    })) << program->output().substr(moved);
    EXPECT_TRUE(wait_until([&] { return state_file(dir).find("address=10.50.3.33\n") != std::string::npos; }));
    EXPECT_TRUE(sweep_finished(*program));
    stop(*program);

    // The next start asks the address found last first and connects on
    // its first pass, without a sweep.
    // One or two sweeps so far: the handheld may answer an ARP retry of the
    // first sweep at its new address, and the neighbour table leads to it.
    const unsigned long sweeps = net->refused_by(witness);
    auto again = start_program(*net, dir);
    ASSERT_TRUE(again->wait_output_contains("PS Vita: connected to 10.50.3.33:51966\n")) << again->output();
    stop(*again);
    // The first frames may come before the address is tried; what shows the
    // state file at work is that no sweep was needed.
    EXPECT_EQ(net->refused_by(witness), sweeps) << "swept again";
}

// The computer still sends to the hardware address it knows for the old
// address, and the handheld drops what it gets there: the connect goes
// unanswered. The new address is found and used long before that connect's
// limit, a minute here, would have ended it.
TEST_F(DiscoveryProgram, MoveIsFollowedLongBeforeTheConnectToTheOldAddressRunsOut)
{
    const auto lan = net->add_segment("lan0", "10.50.11.1/24");
    auto handheld = net->add_device(lan, "10.50.11.20/24", "02:00:00:50:11:20");
    const auto sim = stand_in(*net, handheld);
    auto program = start_program(*net, dir, 200, 60000);
    ASSERT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.11.20:51966\n")) << program->output();
    ASSERT_TRUE(sweep_finished(*program));

    const std::size_t moved = program->output().size();
    net->move_device(handheld, "10.50.11.45/24");
    EXPECT_TRUE(program->wait_output([moved](const std::string& out) {
        return out.find("PS Vita: connected to 10.50.11.45:51966\nPlaying: Some Game", moved) != std::string::npos;
    })) << program->output().substr(moved);
    stop(*program);
}

// How the handheld leaves its address: moved, the old address refusing or
// unreachable, or switched off (no longer on the LAN at all).
enum class LeftAddress { refuses, unreachable, switchedOff };

// The handheld leaves its address while Discord shows its game. After a
// move the poller's pass at the old address fails at once, discovery finds
// the handheld at the new one within that pass's connect limit, and Discord
// sees the game throughout, never a clear; a title changed after the move
// marks the end of the requests the move could have caused. A handheld
// switched off is cleared.
void leave_the_address(TestNetwork& net, const TempDir& dir, const std::string& prefix, LeftAddress left)
{
    const auto lan = net.add_segment("lan0", prefix + "1/24");
    auto handheld = net.add_device(lan, prefix + "20/24", "02:00:00:50:12:20");
    if (left == LeftAddress::unreachable)
        // One ARP request, given up after 100 ms: the connect fails with
        // "no route to host" soon after it is made.
        net.computer_output({"sysctl", "-q", "-w", "net.ipv4.neigh.lan0.mcast_solicit=1",
                             "net.ipv4.neigh.lan0.retrans_time_ms=100"});
    dir.write_file("title", "Some Game\n");
    const auto sim = stand_in(net, handheld, {"--title-file", dir.path() + "/title"});
    discordtest::Sim discord(dir.path() + "/discord-ipc-0", dir.path() + "/discord.log");
    const auto requests = [&discord] { return discord.events("set_activity"); };
    const auto showing = [](const std::string& title) {
        return [title](const std::vector<discordtest::Event>& events) {
            for (const auto& event : events)
                if (event["args"].HasMember("activity") && event["args"]["activity"].HasMember("state")
                    && event["args"]["activity"]["state"].GetString() == title)
                    return true;
            return false;
        };
    };
    dir.write_file("orvantel.ini", testsupport::ini_text("auto", "112233445566778899", 200, 3000));
    Process program(testsupport::sealed_program(dir, testsupport::bin_path("orvantel"), net.in_computer()));
    ASSERT_TRUE(program.wait_output_contains("PS Vita: connected to " + prefix + "20:51966\n")) << program.output();
    ASSERT_TRUE(discord.wait_events("set_activity", showing("Some Game"))) << program.output();
    ASSERT_TRUE(sweep_finished(program));
    const std::size_t before = requests().size();

    if (left == LeftAddress::switchedOff) {
        net.move_device(handheld, "10.50.99.20/24");
        EXPECT_TRUE(discord.wait_events("set_activity", [before](const std::vector<discordtest::Event>& events) {
            for (std::size_t i = before; i < events.size(); ++i)
                if (!events[i]["args"].HasMember("activity"))
                    return true;
            return false;
        })) << program.output();
        stop(program);
        return;
    }
    const std::size_t moved = program.output().size();
    net.move_device(handheld, prefix + "45/24");
    // The computer forgets where the old address was, as it does once the
    // entry has gone stale; a host that took the old address refuses.
    net.computer_output({"ip", "neigh", "flush", "dev", "lan0"});
    if (left == LeftAddress::refuses)
        net.add_device(lan, prefix + "20/24", "02:00:00:50:12:99");
    ASSERT_TRUE(program.wait_output([&](const std::string& out) {
        return out.find("PS Vita: connected to " + prefix + "45:51966\nPlaying: Some Game", moved) != std::string::npos;
    })) << program.output().substr(moved);
    dir.write_file("title", "After The Move\n");
    ASSERT_TRUE(discord.wait_events("set_activity", showing("After The Move"))) << program.output().substr(moved);
    const auto sent = requests();
    for (std::size_t i = before; i < sent.size(); ++i)
        EXPECT_TRUE(sent[i]["args"].HasMember("activity")) << "cleared at the move: " << discordtest::to_json(sent[i]);
    stop(program);
}

TEST_F(DiscoveryProgram, MoveFromAnAddressThatNowRefusesKeepsThePresenceUp)
{
    leave_the_address(*net, dir, "10.50.12.", LeftAddress::refuses);
}

TEST_F(DiscoveryProgram, MoveFromAnAddressNowUnreachableKeepsThePresenceUp)
{
    leave_the_address(*net, dir, "10.50.13.", LeftAddress::unreachable);
}

TEST_F(DiscoveryProgram, HandheldSwitchedOffIsCleared)
{
    leave_the_address(*net, dir, "10.50.14.", LeftAddress::switchedOff);
}

TEST_F(DiscoveryProgram, NeighbourTableLeadsToTheHardwareAddressFoundLastWithoutASweep)
{
    const auto lan = net->add_segment("lan0", "10.50.5.1/24");
    const auto handheld = net->add_device(lan, "10.50.5.33/24", "02:00:00:50:05:20");
    const auto witness = net->add_device(lan, "10.50.5.99/24", "02:00:00:50:05:99"); // refuses a sweep's probe
    const auto sim = stand_in(*net, handheld);
    // Found last at .20; the computer has since learnt that its hardware
    // address is at .33.
    std::filesystem::create_directories(dir.path() + "/state/orvantel");
    dir.write_file("state/orvantel/handheld", "address=10.50.5.20\nhardware=02:00:00:50:05:20\n");
    net->learn_neighbour(lan, "10.50.5.33", "02:00:00:50:05:20");

    auto program = start_program(*net, dir);
    EXPECT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.5.33:51966\n")) << program->output();
    stop(*program);
    EXPECT_EQ(net->refused_by(witness), 0u) << "swept";
    EXPECT_NE(state_file(dir).find("address=10.50.5.33\nhardware=02:00:00:50:05:20\n"), std::string::npos);
}

TEST_F(DiscoveryProgram, MoveThatTheNeighbourTableKnowsIsFollowedWithoutASweep)
{
    const auto lan = net->add_segment("lan0", "10.50.6.1/24");
    auto handheld = net->add_device(lan, "10.50.6.20/24", "02:00:00:50:06:20");
    const auto witness = net->add_device(lan, "10.50.6.99/24", "02:00:00:50:06:99"); // refuses every sweep's probe
    const auto sim = stand_in(*net, handheld);
    auto program = start_program(*net, dir, 300);
    ASSERT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.6.20:51966\n")) << program->output();
    ASSERT_TRUE(sweep_finished(*program));

    ASSERT_EQ(net->refused_by(witness), 1u) << "the first sweep";
    const std::size_t moved = program->output().size();
    net->move_device(handheld, "10.50.6.44/24");
    net->learn_neighbour(lan, "10.50.6.44", "02:00:00:50:06:20");
    EXPECT_TRUE(program->wait_output([moved](const std::string& out) {
        return out.find("PS Vita: connected to 10.50.6.44:51966\n", moved) != std::string::npos;
    })) << program->output().substr(moved);
    stop(*program);
    EXPECT_EQ(net->refused_by(witness), 1u) << "swept again";
}

TEST_F(DiscoveryProgram, GarbledStateFileIsIgnoredAndRewritten)
{
    const auto lan = net->add_segment("lan0", "10.50.4.1/24");
    const auto handheld = net->add_device(lan, "10.50.4.20/24", "02:00:00:50:04:20");
    const auto sim = stand_in(*net, handheld);
    std::filesystem::create_directories(dir.path() + "/state/orvantel");
    dir.write_file("state/orvantel/handheld", std::string("address=10.50.4.99\n\xff\x00garbage", 28));

    auto program = start_program(*net, dir);
    EXPECT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.4.20:51966\n")) << program->output();
    EXPECT_TRUE(wait_until([&] { return state_file(dir).find("address=10.50.4.20\n") != std::string::npos; }))
        << state_file(dir);
    stop(*program);
}

TEST_F(DiscoveryProgram, SlowRecordsDoNotSweepTheLanAgainAndAgain)
{
    const auto lan = net->add_segment("lan0", "10.50.7.1/24");
    const auto handheld = net->add_device(lan, "10.50.7.20/24", "02:00:00:50:07:20");
    const auto witness = net->add_device(lan, "10.50.7.99/24", "02:00:00:50:07:99"); // refuses every sweep's probe
    // Each record comes four pauses after the connect.
    const auto sim = stand_in(*net, handheld, {"--delay", "400"});
    auto program = start_program(*net, dir, 100);
    ASSERT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.7.20:51966\nPlaying: Some Game"))
        << program->output();
    const unsigned long arpBefore = net->packets_received_by(witness);
    const unsigned long sweepsBefore = net->refused_by(witness);
    const std::size_t recordsBefore = connections(*sim);
    // Some ten seconds of records.
    ASSERT_TRUE(wait_until([&] { return connections(*sim) >= recordsBefore + 22; })) << "records stopped";
    // One sweep at most after the first: it finds the handheld in use, and
    // the next may come 30 s later.
    EXPECT_LE(net->refused_by(witness) - sweepsBefore, 1u) << "swept again and again";
    // A sweep of the /24 asks up to three times for each of some 250
    // addresses, and the witness sees every request: the first sweep's
    // last ones and one more sweep at most.
    EXPECT_LT(net->packets_received_by(witness) - arpBefore, 2 * 3 * 253u) << "ARP requests";
    stop(*program);
}

TEST_F(DiscoveryProgram, AddressOutsideTheNetworksAfterTheyMovedIsNeverTried)
{
    auto lan = net->add_segment("lan0", "10.77.0.1/24");
    auto handheld = net->add_device(lan, "10.77.0.5/24", "02:00:00:77:00:05");
    const auto sim = stand_in(*net, handheld);
    auto program = start_program(*net, dir);
    ASSERT_TRUE(program->wait_output_contains("PS Vita: connected to 10.77.0.5:51966\n")) << program->output();
    ASSERT_TRUE(sweep_finished(*program));

    // The computer moves to 10.66.0.0/24 behind a router; the handheld is
    // gone. The program may show the search before the move's last step.
    const std::size_t moved = program->output().size();
    net->move_device(handheld, "10.99.0.5/24");
    const auto router = net->add_device(lan, "10.66.0.254/24", "02:00:00:66:00:fe");
    net->renumber(lan, "10.66.0.1/24");
    net->set_default_route("10.66.0.254");
    EXPECT_TRUE(program->wait_output([moved](const std::string& out) {
        return out.find("PS Vita: searching 10.66.0.0/24\n", moved) != std::string::npos;
    })) << program->output().substr(moved);
    // A frame drawn before the networks were looked at again may still name
    // the old address; none after the search began does. Well past the old
    // cadence: a connect to 10.77.0.5 every pass or more.
    const std::size_t searching = program->output().find("PS Vita: searching 10.66.0.0/24\n", moved);
    EXPECT_FALSE(program->wait_output([searching](const std::string& out) {
        return out.find("10.77.0.5:51966", searching) != std::string::npos;
    }, std::chrono::seconds(3))) << program->output().substr(moved);
    stop(*program);
    EXPECT_EQ(net->misaddressed_to(router), 0u) << "connected outside the swept networks through the router";
}

TEST_F(DiscoveryProgram, HandheldSwitchedOnAfterTheStartIsFoundOnTheNextPass)
{
    const auto lan = net->add_segment("lan0", "10.50.8.1/24");
    // Off: it answers nothing at its address, not even ARP.
    auto handheld = net->add_device(lan, "10.50.99.20/24", "02:00:00:50:08:20");
    // One ARP request per address, given up after 100 ms: no late answer to
    // the first sweep's requests fills the neighbour table once it is on.
    net->computer_output({"sysctl", "-q", "-w", "net.ipv4.neigh.lan0.mcast_solicit=1",
                          "net.ipv4.neigh.lan0.retrans_time_ms=100"});
    const auto witness = net->add_device(lan, "10.50.8.99/24", "02:00:00:50:08:99"); // refuses every sweep's probe
    std::filesystem::create_directories(dir.path() + "/state/orvantel");
    dir.write_file("state/orvantel/handheld", "address=10.50.8.20\nhardware=02:00:00:50:08:20\n");
    auto program = start_program(*net, dir);
    ASSERT_TRUE(wait_until([&] { return net->refused_by(witness) == 1; })) << "the first sweep";
    ASSERT_TRUE(sweep_finished(*program));

    // Switched on now: the next sweep is 30 s away, the next pass is not.
    net->move_device(handheld, "10.50.8.20/24");
    const auto sim = stand_in(*net, handheld);
    EXPECT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.8.20:51966\n")) << program->output();
    stop(*program);
    EXPECT_EQ(net->refused_by(witness), 1u) << "found by a sweep, not by the pass";
}

TEST_F(DiscoveryProgram, NetworkThatAppearsAfterTheStartIsSearchedAtOnce)
{
    // The handheld is on; the computer's link comes up after the start.
    const auto lan = net->add_segment("lan0", "10.50.9.1/24");
    const auto handheld = net->add_device(lan, "10.50.9.20/24", "02:00:00:50:09:20");
    const auto sim = stand_in(*net, handheld);
    net->set_link_up(lan, false);
    auto program = start_program(*net, dir);
    ASSERT_TRUE(program->wait_output_contains("PS Vita: searching (no network to search)\n")) << program->output();
    net->set_link_up(lan, true);
    EXPECT_TRUE(program->wait_output_contains("PS Vita: connected to 10.50.9.20:51966\n")) << program->output();
    stop(*program);
}

TEST_F(DiscoveryProgram, SeveralHandheldsAreNamedAgainAfterTheLinkWentDownAndUp)
{
    const auto lan = net->add_segment("lan0", "10.50.10.1/24");
    const auto first = net->add_device(lan, "10.50.10.20/24", "02:00:00:50:10:20");
    const auto second = net->add_device(lan, "10.50.10.21/24", "02:00:00:50:10:21");
    const auto one = stand_in(*net, first);
    const auto other = stand_in(*net, second, {"--title", "Other Game"});
    auto program = start_program(*net, dir);
    ASSERT_TRUE(program->wait_output_contains("Several PS Vitas answered: ")) << program->output();
    const std::size_t down = program->output().size();
    net->set_link_up(lan, false);
    ASSERT_TRUE(program->wait_output([down](const std::string& out) {
        return out.find("PS Vita: searching (no network to search)\n", down) != std::string::npos;
    })) << program->output().substr(down);
    const std::size_t up = program->output().size();
    net->set_link_up(lan, true);
    EXPECT_TRUE(program->wait_output([up](const std::string& out) {
        return out.find("Several PS Vitas answered: ", up) != std::string::npos;
    })) << program->output().substr(up);
    stop(*program);
}

// SYN-SENT sockets in the computer's namespace: connects of a sweep in flight.
std::size_t connects_in_flight(const TestNetwork& net)
{
    std::size_t count = 0;
    for (const auto& socket : testsupport::tcp_sockets(net.computer_output({"/bin/cat", "/proc/net/tcp"})))
        count += socket.state == testsupport::kTcpSynSent ? 1 : 0;
    return count;
}

TEST_F(DiscoveryProgram, StopDuringASweepEndsInOrder)
{
    net->add_segment("lan0", "10.52.0.1/22"); // a thousand silent addresses
    auto program = start_program(*net, dir, 5000);
    ASSERT_TRUE(wait_until([&] { return connects_in_flight(*net) > 100; }));
    stop(*program);
    EXPECT_NE(program->output().find("PS Vita: searching 10.52.0.0/22\n"), std::string::npos);
}

} // namespace
