// The tray program's --version and --help: answered before anything else
// (no lock, no log, no bus), with its own usage; an argument that is no
// option is refused as the console program refuses one.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

const std::string kUsage = "Usage: orvantel-tray [--version | --help]\n"
                           "Runs Orvantel in the background with an icon in the notification area.\n"
                           "\n"
                           "  --version      print the version\n"
                           "  --help, -h     print this help\n"
                           "\n"
                           "It reads orvantel.ini from the directory it is started in, or else from\n"
                           "~/.config/orvantel; its log is ~/.local/state/orvantel/orvantel-tray.log.\n"
                           "Manual: man orvantel-tray\n";

ProcessOptions tray_with(const TempDir& dir, const std::vector<std::string>& args)
{
    ProcessOptions options = testsupport::sealed_program(dir, testsupport::bin_path("orvantel-tray"));
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return options;
}

TEST(TrayOptions, AnswerWithStatusZeroBeforeTheLogOrTheConfiguration)
{
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--version"}, "orvantel-tray " ORVANTEL_VERSION "\n"},
        {{"--help"}, kUsage},
        {{"-h"}, kUsage},
    };
    for (const auto& [args, expected] : cases) {
        TempDir dir;
        // A FIFO blocks whoever opens it for reading: a program that read
        // its configuration would never answer.
        ASSERT_EQ(mkfifo((dir.path() + "/orvantel.ini").c_str(), 0600), 0);
        Process program(tray_with(dir, args));
        EXPECT_EQ(program.wait_exit(), 0) << args[0];
        EXPECT_EQ(program.output(), expected) << args[0];
        EXPECT_EQ(program.errors(), "") << args[0];
        struct stat status {};
        EXPECT_NE(stat((dir.path() + "/state/orvantel/orvantel-tray.log").c_str(), &status), 0) << args[0];
    }
}

TEST(TrayOptions, AnUnknownOptionIsNamedWithTheUsageAndExitsWithTwo)
{
    for (const char* argument : {"--check", "--chek", "\x1b[2J"}) {
        TempDir dir;
        Process program(tray_with(dir, {"--version", argument}));
        EXPECT_EQ(program.wait_exit(), 2) << argument;
        EXPECT_EQ(program.output(), "") << argument;
        EXPECT_EQ(program.errors().rfind("orvantel-tray: unknown option ", 0), 0) << program.errors();
        EXPECT_NE(program.errors().find("\n" + kUsage), std::string::npos) << argument;
        EXPECT_EQ(program.errors().find('\x1b'), std::string::npos) << argument;
    }
}

} // namespace
