// orvantel.exe with vitaIP=auto under wine, inside a test network of
// namespaces (support/test_network.h): Windows' GetAdaptersAddresses and
// GetIpNetTable2, as wine answers them from the namespace's links and
// neighbour table, feed the same discovery as on Linux. Run by the Windows
// build's tests, which set WINE, WINEPREFIX (a prepared prefix, copied here)
// and ORVANTEL_WINDOWS_DIR (the unpacked zip).

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "support/process.h"
#include "support/test_network.h"
#include "wine/wine_support.h"

namespace {

using testsupport::Process;
using testsupport::TempDir;
using testsupport::TestNetwork;
using namespace std::chrono_literals;
using winetest::default_local_app_data;
using winetest::environment;
using winetest::kDefaultLocalAppData;
using winetest::set_local_app_data_args;
using winetest::windows_path;

// A wine process takes a while to start; wine's services in a new session more.
constexpr auto kSessionDeadline = 90s;

// A wine session of its own inside the computer's namespace: a copy of the
// tests' prefix and a wine server started in there, so that wine's network
// services see the namespace's links, not the machine's.
class WineSession {
public:
    WineSession(const TestNetwork& net, const TempDir& dir)
        : net_(net), prefix_(dir.path() + "/prefix")
    {
        std::filesystem::copy(environment("WINEPREFIX"), prefix_,
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks);
        run({"wineserver", "-p"});
        // The copy holds the registry as the tests' server last saved it,
        // which may still name a folder that another test lent LocalAppData
        // and has since given back: this session starts at Windows' own.
        // The first wine program also starts wine's services.
        set_local_app_data(kDefaultLocalAppData);
        localAppData_ = default_local_app_data(prefix_);
    }

    ~WineSession()
    {
        try {
            run({"wineserver", "-k"});
        } catch (const std::exception&) {
        }
    }

    testsupport::ProcessOptions options(const std::vector<std::string>& argv, const std::string& cwd = {}) const
    {
        testsupport::ProcessOptions options;
        options.argv = net_.in_computer();
        options.argv.insert(options.argv.end(), argv.begin(), argv.end());
        options.cwd = cwd;
        options.env["WINEPREFIX"] = prefix_;
        return options;
    }

    // Where %LOCALAPPDATA% of the prefix's user is, seen from Linux.
    std::string local_app_data() const { return localAppData_; }

    // Makes `folder` (a Linux path) the user's LocalAppData known folder.
    void move_local_app_data(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        set_local_app_data(windows_path(folder));
        localAppData_ = folder;
    }

private:
    void set_local_app_data(const std::string& windowsFolder) const
    {
        const std::vector<std::string> args = set_local_app_data_args(windowsFolder);
        std::vector<std::string> argv = {environment("WINE")};
        argv.insert(argv.end(), args.begin(), args.end());
        run(argv);
    }

    // The server and wine's services stay behind holding whatever output
    // they were given: the null device, so nobody waits for its end.
    void run(const std::vector<std::string>& argv) const
    {
        auto quiet = options(argv);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        quiet.stdoutFd = null;
        quiet.stderrFd = null;
        Process process(quiet);
        close(null);
        if (process.wait_exit(kSessionDeadline) != 0)
            throw std::runtime_error("wine session: " + argv[0] + " failed: " + process.errors());
    }

    const TestNetwork& net_;
    std::string prefix_;
    std::string localAppData_;
};

class WineDiscovery : public testing::Test {
protected:
    void SetUp() override
    {
        if (!TestNetwork::available())
            GTEST_SKIP() << "network namespaces need root, ip and nsenter";
        net = std::make_unique<TestNetwork>();
    }

    std::unique_ptr<Process> stand_in(const TestNetwork::Device& device, const std::vector<std::string>& args = {})
    {
        testsupport::ProcessOptions options;
        options.argv = net->in_device(device);
        options.argv.insert(options.argv.end(),
                            {testsupport::bin_path("orvantel-handheld-sim"), "--listen", "0.0.0.0"});
        options.argv.insert(options.argv.end(), args.begin(), args.end());
        auto process = std::make_unique<Process>(options);
        EXPECT_TRUE(process->wait_output_contains("Listening on ")) << process->errors();
        return process;
    }

    std::unique_ptr<Process> start_program(const WineSession& wine)
    {
        program_dir.write_file("orvantel.ini", "[General]\r\nvitaIP=auto\r\nappID=123\r\nupdateTimer=200\r\n"
                                               "vitaTimeout=300\r\n");
        return std::make_unique<Process>(wine.options(
            {environment("WINE"), environment("ORVANTEL_WINDOWS_DIR") + "/orvantel.exe"}, program_dir.path()));
    }

    std::unique_ptr<TestNetwork> net;
    TempDir dir;
    TempDir program_dir;
};

std::size_t connections(const Process& sim)
{
    return testsupport::count_of(sim.output(), " sent ");
}

void stop(Process& program)
{
    program.send_signal(SIGINT);
    EXPECT_EQ(program.wait_exit(kSessionDeadline), 0) << program.errors();
}

TEST_F(WineDiscovery, FindsTheHandheldKeepsItAndProbesNoVirtualLink)
{
    const auto lan = net->add_segment("lan0", "10.70.1.1/24");
    const auto handheld = net->add_device(lan, "10.70.1.20/24", "02:00:00:70:01:20");
    const auto impostor = net->add_device(lan, "10.70.1.40/24", "02:00:00:70:01:40");
    const auto refusing = net->add_device(lan, "10.70.1.30/24", "02:00:00:70:01:30"); // refuses every sweep's probe
    const auto docker = net->add_segment("docker0", "172.17.0.1/24");
    const auto dockerHandheld = net->add_device(docker, "172.17.0.2/24", "02:00:00:17:00:02");
    // Without /dev/net/tun the kernel offers no tun: the rest still runs.
    const bool tun = TestNetwork::tun_available();
    if (tun)
        net->add_tun("vpn0", "10.8.0.2/24", false);
    else
        std::cerr << "no /dev/net/tun: the tun link is left out\n";
    const auto sim = stand_in(handheld);
    const auto wrongTag = stand_in(impostor, {"--tag", "0xDEADBEEF", "--title", "Impostor"});
    const auto dockerSim = stand_in(dockerHandheld);
    const unsigned long dockerBefore = net->packets_into(docker);

    WineSession wine(*net, dir);
    auto program = start_program(wine);
    EXPECT_TRUE(program->wait_output_contains("PS Vita: connected to 10.70.1.20:51966\r\n"
                                              "Playing: Some Game (ABCD12345)\r\n", kSessionDeadline))
        << program->output() << program->errors();
    EXPECT_TRUE(testsupport::wait_until([&] { return connections(*wrongTag) >= 1; }, kSessionDeadline));
    const std::string stateFile = wine.local_app_data() + "/Orvantel/handheld";
    EXPECT_TRUE(testsupport::wait_until([&] {
        return testsupport::read_file(stateFile).find("address=10.70.1.20\n") != std::string::npos;
    })) << stateFile << ": " << testsupport::read_file(stateFile) << "\n" << program->output() << program->errors();
    stop(*program);
    EXPECT_NE(program->output().find("PS Vita: searching 10.70.1.0/24\r\n"), std::string::npos)
        << program->output();
    EXPECT_EQ(program->output().find("Impostor"), std::string::npos);
    EXPECT_EQ(connections(*dockerSim), 0u);
    EXPECT_EQ(net->packets_into(docker), dockerBefore) << "a packet went into the container network";
    if (tun) {
        EXPECT_EQ(net->packets_into_tun("vpn0"), 0u);
    }

    // The next start goes to the address kept, without a sweep.
    const unsigned long sweeps = net->refused_by(refusing);
    EXPECT_EQ(sweeps, 1u);
    auto again = start_program(wine);
    EXPECT_TRUE(again->wait_output_contains("PS Vita: connected to 10.70.1.20:51966\r\n", kSessionDeadline))
        << again->output();
    stop(*again);
    EXPECT_EQ(net->refused_by(refusing), sweeps) << "swept again";
}

// With the state file in a LocalAppData that the ANSI code page cannot
// name (a user named 日本).
TEST_F(WineDiscovery, FollowsAMoveAndKeepsTheNewAddress)
{
    const auto lan = net->add_segment("lan0", "10.70.2.1/24");
    auto handheld = net->add_device(lan, "10.70.2.20/24", "02:00:00:70:02:20");
    const auto sim = stand_in(handheld);
    WineSession wine(*net, dir);
    wine.move_local_app_data(dir.path() + "/\xE6\x97\xA5\xE6\x9C\xAC/AppData/Local");
    auto program = start_program(wine);
    ASSERT_TRUE(program->wait_output_contains("PS Vita: connected to 10.70.2.20:51966\r\n", kSessionDeadline))
        << program->output();
    const std::size_t moved = program->output().size();
    net->move_device(handheld, "10.70.2.33/24");
    EXPECT_TRUE(program->wait_output([moved](const std::string& out) {
        return out.find("PS Vita: connected to 10.70.2.33:51966\r\n", moved) != std::string::npos;
    }, kSessionDeadline)) << program->output().substr(moved);
    const std::string stateFile = wine.local_app_data() + "/Orvantel/handheld";
    EXPECT_TRUE(testsupport::wait_until([&] {
        return testsupport::read_file(stateFile).find("address=10.70.2.33\n") != std::string::npos;
    })) << stateFile << ": " << testsupport::read_file(stateFile) << "\n" << program->output() << program->errors();
    stop(*program);
}

} // namespace
