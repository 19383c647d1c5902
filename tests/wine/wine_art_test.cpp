// The cover-art lookup of orvantel.exe under wine: WinHTTP against the
// Linux SteamGridDB stand-in over HTTPS on loopback, its certificate
// trusted through ORVANTEL_ART_CA. Run by the Windows build's tests, which
// set WINE, WINEPREFIX (with a running wine server) and ORVANTEL_WINDOWS_DIR.

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <memory>

#include "art/art_fixture.h"
#include "handheld/stand_ins.h"
#include "support/process.h"
#include "wine/wine_support.h"

namespace {

using arttest::ArtStandIn;
using arttest::kArtKey;
using arttest::large_image;
using testsupport::Process;
using testsupport::TempDir;
using namespace winetest;

constexpr const char* kP4gSquare = "https://cdn.stand-in.test/grid/p4g-square.png";

// The program under wine in `dir` with an artKey, asking `art`.
testsupport::ProcessOptions program_asking(const TempDir& dir, const ArtStandIn& art, const std::string& address,
                                           const std::vector<std::string>& args = {})
{
    dir.write_file("orvantel.ini", with_crlf("[General]\nvitaIP=" + address + "\nappID=4242424230\n"
                                             "updateTimer=300\nvitaTimeout=1000\nartKey=" + kArtKey + "\n"));
    testsupport::ProcessOptions options = under_wine(windows_program("orvantel.exe"), args, dir.path());
    for (const auto& [name, value] : art.environment())
        options.env[name] = value;
    // Set for every run; the test of an untrusted server takes it out again before it starts the
    // program.
    options.env["ORVANTEL_ART_CA"] = wine_path(arttest::test_certificate().certFile);
    return options;
}

TEST(WindowsArt, CheckShowsTheMaskedKeyAndTheLinkFound)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    const Finished checked = run(program_asking(dir, art, "127.0.9.60", {"--check", "Persona 4 Golden"}));
    EXPECT_NE(checked.output.find("ok       artKey = ****cdef\r\n"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("ok       SteamGridDB accepts artKey ****cdef\r\n"), std::string::npos)
        << checked.output;
    EXPECT_NE(checked.output.find("ok       cover art for \"Persona 4 Golden\": " + std::string(kP4gSquare) + "\r\n"),
              std::string::npos)
        << checked.output;
    // The masked form above is the only one allowed: the whole key must show up in neither stream.
    EXPECT_EQ(checked.output.find(kArtKey), std::string::npos);
    EXPECT_EQ(checked.errors.find(kArtKey), std::string::npos);
}

// Without the extra certificate the TLS handshake has to fail. The key could only travel in a
// request after the handshake, so a server that saw no request was not sent it.
TEST(WindowsArt, AServerOutsideTheTrustedCasIsNeverSentTheKey)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    testsupport::ProcessOptions options = program_asking(dir, art, "127.0.9.61", {"--check", "Persona 4 Golden"});
    options.env.erase("ORVANTEL_ART_CA");
    const Finished checked = run(options);
    // Matched only up to the parenthesis, so the test does not depend on the wording of the
    // reason.
    EXPECT_NE(checked.output.find("problem  SteamGridDB cannot be reached ("), std::string::npos) << checked.output;
    // Passes when the list is empty; otherwise each path asked for becomes a failure of its own.
    for (const std::string& path : art.requests())
        ADD_FAILURE() << "asked " << path;
}

TEST(WindowsArt, FoundArtReachesDiscordAndAStopEndsAStalledRequest)
{
    // A title id of this run's own: the prefix's state directory outlives it.
    const std::string number = std::to_string(100000 + getpid() % 900000);
    {
        ArtStandIn art;
        ASSERT_TRUE(art.listening());
        TempDir dir;
        // The number has six digits whatever the process id: 1234567 gives 100000 + 334567 =
        // 434567, so the id is AF434567. The second half uses the prefix AS, so that art kept for
        // the first title cannot answer for it and spare the request that has to stall.
        handheldtest::HandheldSim handheld("127.0.9.62", {"--title", "Persona 4 Golden", "--title-id", "AF" + number});
        WineDiscord discord(dir.path());
        ASSERT_TRUE(handheld.listening() && discord.listening());
        Process program(program_asking(dir, art, "127.0.9.62"));
        // Looks from the first request on for one that carries the link, so an activity sent
        // without it does not fail the test.
        EXPECT_TRUE(discord.wait_request(0, [](const Event& e) { return large_image(e) == kP4gSquare; }))
            << program.errors();
        program.send_signal(SIGINT);
        EXPECT_EQ(program.wait_exit(), 0);
        // Read after the exit, so lines written while stopping are searched too.
        EXPECT_EQ(program.output().find(kArtKey), std::string::npos);
        EXPECT_EQ(program.errors().find(kArtKey), std::string::npos);
    }
    ArtStandIn slow("slow");
    ASSERT_TRUE(slow.listening());
    TempDir dir;
    handheldtest::HandheldSim handheld("127.0.9.62",
                                       {"--title", "Persona 4 Golden", "--title-id", "AS" + number});
    WineDiscord discord(dir.path());
    ASSERT_TRUE(handheld.listening() && discord.listening());
    Process program(program_asking(dir, slow, "127.0.9.62"));
    // The signal must wait until the request has arrived; sent sooner, it could stop the program
    // before the lookup began, and the test would pass without a stalled request.
    ASSERT_TRUE(slow.wait_requests(1));
    program.send_signal(SIGINT);
    // Well before the request's own 10 s limit could have ended it.
    EXPECT_EQ(program.wait_exit(std::chrono::seconds(6)), 0);
}

} // namespace
