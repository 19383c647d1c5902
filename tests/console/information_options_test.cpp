// --version and --help: answered before anything else, so they work in any
// directory and read no file; an argument that is no option is refused.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/process.h"
#include "support/sealed_program.h"

namespace {

using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

const std::string kUsageStart = "Usage: orvantel [--check [title] [--verbose]]\n"
                                "       orvantel [--pause | --resume | --version | --help]\n"
                                "       orvantel --history [--csv [--sessions]]\n";

struct Case {
    std::vector<std::string> args;
    std::string expectedStart; // of standard output
};

ProcessOptions program_with(const TempDir& dir, const std::vector<std::string>& args)
{
    ProcessOptions options = testsupport::sealed_program(dir);
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return options;
}

TEST(InformationOptions, AnswerWithStatusZeroWithoutOpeningTheConfiguration)
{
    const Case cases[] = {
        {{"--version"}, "orvantel " ORVANTEL_VERSION "\n"},
        {{"--help"}, kUsageStart},
        {{"-h"}, kUsageStart},
        {{"--check", "--version"}, "orvantel " ORVANTEL_VERSION "\n"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // Opening a FIFO for reading blocks until a writer comes: a program
        // that read its configuration would never answer.
        ASSERT_EQ(mkfifo((dir.path() + "/orvantel.ini").c_str(), 0600), 0);
        Process program(program_with(dir, c.args));
        const std::string label = c.args.back();
        EXPECT_EQ(program.wait_exit(), 0) << label;
        EXPECT_EQ(program.output().substr(0, c.expectedStart.size()), c.expectedStart) << label;
        EXPECT_EQ(program.errors(), "") << label;
    }
}

TEST(InformationOptions, UsageNamesTheFileItsPlacesTheKeysAndTheManual)
{
    TempDir dir;
    Process program(program_with(dir, {"--help"}));
    ASSERT_EQ(program.wait_exit(), 0);
    const std::string usage = program.output();
    for (const char* named : {"orvantel.ini", "[General]", "vitaIP", "appID", "updateTimer", "vitaTimeout",
                              "statusDisplay", "imageURL", "man orvantel", "README.txt", "vitaIP=auto", "auto to find",
                              "~/.config/orvantel", "/usr/share/doc/orvantel/", "~/.local/state/orvantel/handheld",
                              "--check", "  linkURL ", "  smallImage ", "  smallText ", "  activityName ",
                              "  homeScreen ", "[PCSE00120]", "[livearea]", "  title ", "  image ", "  link ",
                              "  type ", "  hide "})
        EXPECT_NE(usage.find(named), std::string::npos) << named;
}

// A mistyped option starts nothing: it is named, with the usage, and the
// status is 2, before any file is looked at.
TEST(InformationOptions, AnUnknownOptionPrintsTheUsageAndExitsWithTwo)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--chek"}, {"/?"}, {"--check", "--verbose", "version"}, {"--version", "\x1b[2J"}}) {
        TempDir dir;
        ASSERT_EQ(mkfifo((dir.path() + "/orvantel.ini").c_str(), 0600), 0);
        Process program(program_with(dir, args));
        const std::string label = args.back();
        EXPECT_EQ(program.wait_exit(), 2) << label;
        EXPECT_EQ(program.output(), "") << label;
        EXPECT_NE(program.errors().find("orvantel: unknown option "), std::string::npos) << label;
        EXPECT_NE(program.errors().find("\n" + kUsageStart), std::string::npos) << label;
        EXPECT_EQ(program.errors().find('\x1b'), std::string::npos) << label;
    }
}

TEST(InformationOptions, UnwritableOutputIsAFailure)
{
    TempDir dir;
    const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    ProcessOptions options = program_with(dir, {"--version"});
    options.stdoutFd = full;
    Process program(options);
    EXPECT_EQ(program.wait_exit(), 1);
    close(full);
}

} // namespace
