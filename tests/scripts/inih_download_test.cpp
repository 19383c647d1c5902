// The Windows build compiles inih r55 from source, cloned at configure time
// unless INIH_SOURCE names a copy. Without the network (here: a git that
// fails as git does when it cannot resolve the host) the configure step must
// stop with one line that says what to do.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/process.h"

namespace {

using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

TEST(InihDownload, FailingCloneStopsTheConfigureWithOneLineNamingTheWayOut)
{
    if (std::string(MINGW_CXX_PATH).empty())
        GTEST_SKIP() << "mingw-w64 is not installed (scripts/install-deps test installs it)";
    TempDir dir;
    dir.write_file("git", "#!/bin/sh\necho 'fatal: unable to access: Could not resolve host: github.com' >&2\nexit 128\n");
    std::filesystem::permissions(dir.path() + "/git", std::filesystem::perms::owner_all);

    ProcessOptions options;
    options.argv = {CMAKE_PATH, "-S", SOURCE_DIR, "-B", dir.path() + "/build",
                    "-DCMAKE_TOOLCHAIN_FILE=" SOURCE_DIR "/cmake/mingw-w64-x86_64.cmake",
                    "-DGIT_EXECUTABLE=" + dir.path() + "/git"};
    Process configure(options);
    EXPECT_EQ(configure.wait_exit(), 1);

    std::istringstream errors(configure.errors());
    std::vector<std::string> naming;
    for (std::string line; std::getline(errors, line);)
        if (line.find("INIH_SOURCE") != std::string::npos)
            naming.push_back(line);
    ASSERT_EQ(naming.size(), 1u) << configure.errors();
    for (const char* part : {"r55", "https://github.com/benhoyt/inih/releases/tag/r55", "INIH_SOURCE=path/to/inih-r55"})
        EXPECT_NE(naming[0].find(part), std::string::npos) << part << " in: " << naming[0];
    EXPECT_EQ(configure.errors().find("Could not resolve"), std::string::npos) << configure.errors();
    // Nothing half-cloned is left to be taken for the release next time.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/build/_deps/inih-r55"));
}

} // namespace
