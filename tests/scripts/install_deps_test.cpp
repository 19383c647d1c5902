// scripts/install-deps against stand-in dpkg-query, apt-get, sudo and id on
// a PATH of their own, so nothing is installed and nothing is looked up:
// what each set asks apt-get for, and the make targets that pick the sets.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>

#include "support/process.h"

namespace {

using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

// Packages only the test suite, the sanitizers, the fuzzer and the Windows
// build need: a user's build must not install them.
const std::set<std::string> kTestOnly = {"clang", "libclang-rt-14-dev", "wine", "wine64", "g++-mingw-w64-x86-64-posix",
                                         "nodejs", "npm", "lintian", "googletest", "libgtest-dev"};

std::vector<std::string> words(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string word; stream >> word;)
        result.push_back(word);
    return result;
}

std::vector<std::string> lines(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> result;
    for (std::string line; std::getline(stream, line);)
        result.push_back(line);
    return result;
}

struct ScriptRun {
    std::optional<int> status;
    std::string output, errors;
    std::vector<std::string> calls; // one line per apt-get call, "sudo " in front when through sudo
};

// A machine as install-deps sees it.
struct Machine {
    std::set<std::string> installed;
    bool root = true;
    bool sudo = true;
    bool aptGet = true;
    bool node = false; // node and npm on PATH
};

ScriptRun install_deps(const std::string& set, const Machine& machine)
{
    TempDir dir;
    const std::string bin = dir.path() + "/bin";
    std::filesystem::create_directory(bin);
    const std::string calls = dir.path() + "/calls";
    // dpkg-query -W -f='${Status}' NAME, in the shell alone: PATH has nothing else.
    std::string installed;
    for (const auto& name : machine.installed)
        installed += " " + name;
    dir.write_file("bin/dpkg-query", "#!/bin/sh\nfor last; do :; done\n"
                                     "for name in" + installed + "; do\n"
                                     "    [ \"$name\" = \"$last\" ] && printf 'install ok installed' && exit 0\n"
                                     "done\nexit 1\n");
    dir.write_file("bin/id", std::string("#!/bin/sh\necho ") + (machine.root ? "0" : "1000") + "\n");
    if (machine.aptGet)
        dir.write_file("bin/apt-get", "#!/bin/sh\necho \"${SUDO_MARK:-}apt-get $*\" >>'" + calls + "'\n");
    if (machine.sudo)
        dir.write_file("bin/sudo", "#!/bin/sh\nSUDO_MARK='sudo ' exec \"$@\"\n");
    if (machine.node) {
        dir.write_file("bin/node", "#!/bin/sh\n");
        dir.write_file("bin/npm", "#!/bin/sh\n");
    }
    for (const auto& entry : std::filesystem::directory_iterator(bin))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all);

    ProcessOptions options;
    options.argv = {"/bin/sh", SOURCE_DIR "/scripts/install-deps", set};
    options.env = {{"PATH", bin}};
    Process script(options);
    ScriptRun run;
    run.status = script.wait_exit();
    run.output = script.output();
    run.errors = script.errors();
    if (std::filesystem::exists(calls))
        run.calls = lines(testsupport::read_file(calls));
    return run;
}

// The packages of the one `apt-get install` call, after its options.
std::set<std::string> installed_by(const ScriptRun& run)
{
    std::set<std::string> packages;
    for (const auto& call : run.calls) {
        const auto parts = words(call);
        const auto install = std::find(parts.begin(), parts.end(), "install");
        if (install == parts.end())
            continue;
        for (auto it = install + 1; it != parts.end(); ++it)
            if ((*it)[0] != '-')
                packages.insert(*it);
    }
    return packages;
}

TEST(InstallDeps, BuildSetLeavesOutWhatOnlyTheTestsNeed)
{
    const ScriptRun run = install_deps("build", Machine{});
    ASSERT_EQ(run.status, 0) << run.errors;
    const auto packages = installed_by(run);
    for (const char* needed : {"g++", "cmake", "make", "pkg-config", "libinih-dev", "libasio-dev", "rapidjson-dev"})
        EXPECT_TRUE(packages.count(needed)) << needed;
    for (const auto& testOnly : kTestOnly)
        EXPECT_FALSE(packages.count(testOnly)) << testOnly;
    EXPECT_EQ(run.calls.front(), "apt-get update");
}

TEST(InstallDeps, TestSetAddsTheRestAndNothingTwiceOnceInstalled)
{
    const ScriptRun first = install_deps("test", Machine{});
    ASSERT_EQ(first.status, 0) << first.errors;
    const auto packages = installed_by(first);
    for (const auto& testOnly : kTestOnly)
        EXPECT_TRUE(packages.count(testOnly)) << testOnly;
    EXPECT_TRUE(packages.count("libinih-dev"));

    // Everything it asked for is there now: it asks for nothing and says nothing.
    Machine done;
    done.installed = packages;
    done.node = true;
    const ScriptRun again = install_deps("test", done);
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.calls, std::vector<std::string>{});
    EXPECT_EQ(again.output + again.errors, "");
}

TEST(InstallDeps, WhoInstallsAndWhatWithoutAptGet)
{
    Machine user;
    user.root = false;
    const ScriptRun throughSudo = install_deps("build", user);
    EXPECT_EQ(throughSudo.status, 0) << throughSudo.errors;
    ASSERT_FALSE(throughSudo.calls.empty());
    for (const auto& call : throughSudo.calls)
        EXPECT_EQ(call.rfind("sudo apt-get ", 0), 0u) << call;

    user.sudo = false;
    const ScriptRun noSudo = install_deps("build", user);
    EXPECT_EQ(noSudo.status, 1);
    EXPECT_NE(noSudo.errors.find("run as root or install sudo"), std::string::npos) << noSudo.errors;
    EXPECT_TRUE(noSudo.calls.empty());

    Machine other;
    other.aptGet = false;
    const ScriptRun noAptGet = install_deps("build", other);
    EXPECT_EQ(noAptGet.status, 1);
    const auto errorLines = lines(noAptGet.errors);
    ASSERT_EQ(errorLines.size(), 1u) << noAptGet.errors;
    EXPECT_NE(errorLines[0].find("install these packages"), std::string::npos) << errorLines[0];
    for (const char* named : {"g++", "cmake", "libinih-dev"})
        EXPECT_NE(errorLines[0].find(named), std::string::npos) << named;

    const ScriptRun unknownSet = install_deps("everything", Machine{});
    EXPECT_EQ(unknownSet.status, 2);
    EXPECT_TRUE(unknownSet.calls.empty());
}

// The sets each make target asks install-deps for, as `make -n` lists them.
std::set<std::string> sets_of(const std::string& target)
{
    ProcessOptions options;
    options.argv = {"/usr/bin/make", "-n", "-C", SOURCE_DIR, target};
    // Not a sub-make of whatever make runs the tests.
    options.env = {{"MAKEFLAGS", ""}, {"MAKELEVEL", ""}, {"MFLAGS", ""}};
    Process make(options);
    EXPECT_EQ(make.wait_exit(), 0) << target << ": " << make.errors();
    std::set<std::string> sets;
    const std::string call = "sh scripts/install-deps ";
    for (const auto& line : lines(make.output()))
        if (line.rfind(call, 0) == 0)
            sets.insert(line.substr(call.size()));
    return sets;
}

TEST(InstallDeps, UsersTargetsAskOnlyForTheBuildSet)
{
    const std::set<std::string> build = {"build"};
    const std::set<std::string> test = {"test"};
    for (const char* target : {"all", "demo", "run", "install"})
        EXPECT_EQ(sets_of(target), build) << target;
    EXPECT_EQ(sets_of("package"), (std::set<std::string>{"build", "package"}));
    for (const char* target : {"test", "windows", "fuzz"})
        EXPECT_EQ(sets_of(target), test) << target;
}

} // namespace
