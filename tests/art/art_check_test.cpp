// orvantel --check with an artKey against the SteamGridDB stand-in.

#include <gtest/gtest.h>

#include <filesystem>

#include "art/art_fixture.h"
#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using arttest::ArtStandIn;
using arttest::kArtKey;
using testsupport::TempDir;

struct Checked {
    std::optional<int> status;
    std::string output;
};

Checked run_check(const TempDir& dir, const ArtStandIn& art, const std::vector<std::string>& args)
{
    dir.write_file("orvantel.ini", testsupport::ini_text("127.0.8.40", "112233445566778899", 1000, 300,
                                                         "artKey=" + std::string(kArtKey) + "\n"));
    testsupport::ProcessOptions options = testsupport::sealed_program(dir);
    options.argv.push_back("--check");
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    for (const auto& [name, value] : art.environment())
        options.env[name] = value;
    testsupport::Process check(options);
    Checked checked{check.wait_exit(), check.output()};
    EXPECT_EQ(checked.output.find(kArtKey), std::string::npos);
    EXPECT_EQ(check.errors().find(kArtKey), std::string::npos);
    return checked;
}

TEST(ArtCheck, ShowsTheKeyMaskedChecksItAndTheLinkFoundForAGivenTitle)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    const Checked checked = run_check(dir, art, {"Persona 4 Golden"});
    EXPECT_NE(checked.output.find("ok       artKey = ****cdef\n"), std::string::npos) << checked.output;
    EXPECT_NE(checked.output.find("ok       SteamGridDB accepts artKey ****cdef\n"), std::string::npos);
    EXPECT_NE(checked.output.find("ok       cover art for \"Persona 4 Golden\": "
                                  "https://cdn.stand-in.test/grid/p4g-square.png\n"),
              std::string::npos);
    // One request for the key, then the lookup's.
    EXPECT_EQ(art.requests().at(0), "/api/v2/search/autocomplete/PlayStation%20Vita");
    EXPECT_EQ(art.requests().at(1), "/api/v2/search/autocomplete/Persona%204%20Golden");
    // The check learns nothing for the program.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/state/orvantel/cover-art"));
}

TEST(ArtCheck, LooksUpTheLastGameSeenOrSaysToNameOne)
{
    ArtStandIn art;
    ASSERT_TRUE(art.listening());
    TempDir dir;
    EXPECT_NE(run_check(dir, art, {}).output.find(
                  "         cover art: no game seen yet; name one, as --check \"Persona 4 Golden\"\n"),
              std::string::npos);
    std::filesystem::create_directories(dir.path() + "/state/orvantel");
    dir.write_file("state/orvantel/cover-art", "last\tPCSE00200\tGravity Rush\n");
    EXPECT_NE(run_check(dir, art, {}).output.find(
                  "ok       cover art for \"Gravity Rush\": https://cdn.stand-in.test/icon/gravity-rush.png\n"),
              std::string::npos);
}

TEST(ArtCheck, ARefusedKeyIsAProblem)
{
    ArtStandIn art("401");
    ASSERT_TRUE(art.listening());
    TempDir dir;
    const Checked checked = run_check(dir, art, {"Persona 4 Golden"});
    EXPECT_EQ(checked.status, 1);
    EXPECT_NE(checked.output.find("problem  SteamGridDB refused artKey (401): copy the key from your SteamGridDB "
                                  "preferences again\n"),
              std::string::npos)
        << checked.output;
    EXPECT_EQ(art.requests().size(), 1u);
}

} // namespace
