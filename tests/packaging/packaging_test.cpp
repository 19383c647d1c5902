// The install as users get it: the Debian package that the CTest fixture
// built from this build tree, extracted into a scratch root and run from
// there; a staged `cmake --install`; the systemd user unit.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <set>
#include <sstream>

#include "support/process.h"
#include "support/sealed_program.h"

namespace {

namespace fs = std::filesystem;
using testsupport::Process;
using testsupport::ProcessOptions;
using testsupport::TempDir;

struct CommandResult {
    std::optional<int> status;
    std::string output;
    std::string errors;
};

// Runs a command to its end (bounded by the usual deadline) and collects
// everything it wrote.
CommandResult run(std::vector<std::string> argv, std::map<std::string, std::string> env = {})
{
    ProcessOptions options;
    options.argv = std::move(argv);
    options.env = std::move(env);
    Process command(options);
    CommandResult result;
    result.status = command.wait_exit();
    // Returns once the streams are closed: nothing more can arrive.
    command.wait_output([](const std::string&) { return false; });
    result.output = command.output();
    result.errors = command.errors();
    return result;
}

std::vector<std::string> split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);)
        if (!part.empty())
            parts.push_back(part);
    return parts;
}

std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\n");
    const auto last = text.find_last_not_of(" \t\n");
    return first == std::string::npos ? "" : text.substr(first, last - first + 1);
}

const std::vector<std::string> kStandIns = split(PACKAGED_STAND_INS, ',');

bool stand_in_packaged(const std::string& name)
{
    return std::find(kStandIns.begin(), kStandIns.end(), name) != kStandIns.end();
}

// The console program and the tray program, each with its user unit.
const std::vector<std::string> kPrograms = {"orvantel", "orvantel-tray"};

// Every file an install puts below its prefix, relative to it.
std::set<std::string> expected_files()
{
    std::set<std::string> files = {"share/doc/orvantel/orvantel.ini.example", "share/doc/orvantel/copyright",
                                   "share/doc/orvantel/changelog.gz"};
    for (const auto& program : kPrograms) {
        files.insert("bin/" + program);
        files.insert("share/man/man1/" + program + ".1.gz");
        files.insert("lib/systemd/user/" + program + ".service");
    }
    for (const auto& stand_in : kStandIns) {
        files.insert("bin/" + stand_in);
        files.insert("share/man/man1/" + stand_in + ".1.gz");
    }
    return files;
}

// Every file below `root`, relative to it; directories are not listed.
std::set<std::string> files_below(const fs::path& root)
{
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory())
            files.insert(fs::relative(entry.path(), root).string());
    return files;
}

std::set<std::string> prefixed(const std::string& prefix, const std::set<std::string>& files)
{
    std::set<std::string> result;
    for (const auto& file : files)
        result.insert(prefix + "/" + file);
    return result;
}

// The value of the unit's ExecStart= line, or empty without one.
std::string exec_start(const std::string& unitPath)
{
    for (const auto& line : split(testsupport::read_file(unitPath), '\n'))
        if (line.rfind("ExecStart=", 0) == 0)
            return line.substr(std::string("ExecStart=").size());
    return "";
}

// Installs the build tree's component `orvantel` below `prefix`, staged
// under `destdir` when one is given, as `make install` does.
CommandResult install_component(const std::string& prefix, const std::string& destdir = "")
{
    std::map<std::string, std::string> env;
    if (!destdir.empty())
        env["DESTDIR"] = destdir;
    return run({CMAKE_PATH, "--install", BUILD_DIR, "--prefix", prefix, "--component", "orvantel"}, env);
}

// The one package the fixture built, or empty when there is none.
std::string built_package()
{
    std::vector<std::string> packages;
    if (fs::is_directory(PACKAGE_DIR))
        for (const auto& entry : fs::directory_iterator(PACKAGE_DIR))
            if (entry.path().extension() == ".deb")
                packages.push_back(entry.path().string());
    return packages.size() == 1 ? packages.front() : "";
}

ProcessOptions program_in(const TempDir& dir, const std::string& program)
{
    return testsupport::sealed_program(dir, program);
}

class DebPackage : public testing::Test {
protected:
    void SetUp() override
    {
        package_ = built_package();
        ASSERT_FALSE(package_.empty()) << "no single .deb in " << PACKAGE_DIR
                                       << "; run through ctest, whose fixture packaging.build_deb builds it";
        const auto extracted = run({DPKG_DEB_PATH, "-x", package_, root_.path()});
        ASSERT_EQ(extracted.status, 0) << extracted.errors;
    }

    std::string installed(const std::string& file) const { return root_.path() + "/usr/" + file; }
    std::string field(const std::string& name) const
    {
        return trimmed(run({DPKG_DEB_PATH, "-f", package_, name}).output);
    }

    std::string package_;
    TempDir root_;
};

TEST_F(DebPackage, HoldsEveryInstalledFileBelowUsrAndNothingElse)
{
    EXPECT_EQ(files_below(root_.path()), prefixed("usr", expected_files()));
    for (const auto& program : kPrograms) {
        EXPECT_EQ(access(installed("bin/" + program).c_str(), X_OK), 0) << program;
        EXPECT_EQ(exec_start(installed("lib/systemd/user/" + program + ".service")), "/usr/bin/" + program);
    }
    for (const auto& stand_in : kStandIns)
        EXPECT_EQ(access(installed("bin/" + stand_in).c_str(), X_OK), 0) << stand_in;
    EXPECT_EQ(field("Package"), "orvantel");
}

// dpkg-shlibdeps must have named, for every shared library a packaged binary
// links, the installed package that provides it (on Debian 12 the INI parser
// is libinih1).
TEST_F(DebPackage, DependsOnThePackageOfEveryLinkedLibrary)
{
    std::set<std::string> depends;
    for (const auto& entry : split(field("Depends"), ','))
        depends.insert(split(trimmed(entry), ' ').front());

    std::vector<std::string> binaries = kPrograms;
    binaries.insert(binaries.end(), kStandIns.begin(), kStandIns.end());
    std::set<std::string> libraries;
    for (const auto& binary : binaries) {
        const auto dynamic = run({READELF_PATH, "-d", installed("bin/" + binary)});
        ASSERT_EQ(dynamic.status, 0) << dynamic.errors;
        for (const auto& line : split(dynamic.output, '\n')) {
            const auto open = line.find("Shared library: [");
            if (open != std::string::npos)
                libraries.insert(line.substr(open + 17, line.find(']', open) - open - 17));
        }
    }
    ASSERT_TRUE(libraries.count("libinih.so.1")) << "the program no longer links inih?";

    for (const auto& library : libraries) {
        const auto owners = run({DPKG_QUERY_PATH, "-S", "*/" + library});
        ASSERT_EQ(owners.status, 0) << library << ": " << owners.errors;
        // One line per match, e.g. "libinih1:amd64: /usr/lib/x86_64-linux-gnu/libinih.so.1";
        // other architectures' copies may match too, so one owner suffices.
        bool named = false;
        for (const auto& line : split(owners.output, '\n'))
            named = named || depends.count(line.substr(0, line.find_first_of(":,")));
        EXPECT_TRUE(named) << library << " comes from " << owners.output << "none of them in Depends: " << field("Depends");
    }
}

// Without xdg-mime the launch handler is not the default for its scheme.
TEST_F(DebPackage, RecommendsXdgUtils)
{
    EXPECT_EQ(field("Recommends"), "xdg-utils");
}

// The manual page of `prefix`'s install, uncompressed.
std::string manual_page(const std::string& installedRoot)
{
    return run({GZIP_PATH, "-dc", installedRoot + "/share/man/man1/orvantel.1.gz"}).output;
}

// The paths the manual page names for the example and the unit, where the
// install put them.
void expect_manual_names(const std::string& page, const std::string& prefix)
{
    EXPECT_NE(page.find(".I " + prefix + "/share/doc/orvantel/orvantel.ini.example\n"), std::string::npos) << page;
    EXPECT_NE(page.find(".I " + prefix + "/lib/systemd/user/orvantel.service\n"), std::string::npos) << page;
    EXPECT_EQ(page.find('@'), std::string::npos) << "a placeholder left unfilled";
}

TEST_F(DebPackage, ManualPageNamesTheInstalledPaths)
{
    expect_manual_names(manual_page(installed("")), "/usr");
}

TEST_F(DebPackage, ManualPagesFormatWithoutWarningsAndNameTheVersion)
{
    std::vector<std::string> pages = kPrograms;
    pages.insert(pages.end(), kStandIns.begin(), kStandIns.end());
    for (const auto& page : pages) {
        const auto text = run({GZIP_PATH, "-dc", installed("share/man/man1/" + page + ".1.gz")});
        ASSERT_EQ(text.status, 0) << page << ": " << text.errors;
        EXPECT_NE(text.output.find("\"Orvantel " ORVANTEL_VERSION "\""), std::string::npos) << page;
        TempDir dir;
        dir.write_file("page.1", text.output);
        const auto formatted = run({GROFF_PATH, "-man", "-Tutf8", "-ww", "-z", dir.path() + "/page.1"});
        EXPECT_EQ(formatted.status, 0) << page;
        EXPECT_EQ(formatted.errors, "") << page;
    }
}

// lintian prints one line per finding; the package must give it none, at
// its default level (errors and warnings).
TEST_F(DebPackage, LintianFindsNothing)
{
    if (std::string(LINTIAN_PATH).empty())
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps test installs it)";
    const auto checked = run({LINTIAN_PATH, "--fail-on", "error,warning", package_});
    EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
    EXPECT_EQ(checked.output, "");
}

TEST_F(DebPackage, ProgramRunsFromTheScratchRootAndStopsInOrderOnSigterm)
{
    TempDir dir;
    dir.write_file("orvantel.ini", "[General]\nvitaIP=NULL\nappID=123\nupdateTimer=100\nvitaTimeout=100\n");
    auto options = program_in(dir, installed("bin/orvantel"));
    options.privateNetwork = true; // the host "NULL" stays a local failure
    Process program(options);
    EXPECT_TRUE(program.wait_output_contains("Discord ID: 123\nDiscord user: not connected\n"
                                             "PS Vita: connecting to NULL:51966\n"));
    program.send_signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(), 0);
    EXPECT_TRUE(program.wait_errors_contains("Cleaning up...\n"));
}

// The whole road from the package: its handheld stand-in serves a game, the
// program publishes it, its Discord stand-in reports the user and shows it.
TEST_F(DebPackage, ProgramBridgesThePackagedStandIns)
{
    for (const char* stand_in : {"orvantel-handheld-sim", "orvantel-discord-sim"})
        if (!stand_in_packaged(stand_in))
            GTEST_SKIP() << stand_in << " is not built in this tree";
    TempDir dir;
    ProcessOptions handheldOptions;
    handheldOptions.argv = {installed("bin/orvantel-handheld-sim"), "--listen", "127.0.0.200", "--title",
                            "Packaged Game", "--title-id", "PKGD00001"};
    Process handheld(handheldOptions);
    ProcessOptions discordOptions;
    discordOptions.argv = {installed("bin/orvantel-discord-sim"), "--socket", dir.path() + "/discord-ipc-0",
                           "--user", "pkg", "--user-id", "555", "--discriminator", "7"};
    Process discord(discordOptions);

    dir.write_file("orvantel.ini", "[General]\nvitaIP=127.0.0.200\nappID=123\nupdateTimer=100\nvitaTimeout=1000\n");
    Process program(program_in(dir, installed("bin/orvantel")));
    EXPECT_TRUE(program.wait_output_contains("Discord user: pkg(#7) 555\nPS Vita: connected to 127.0.0.200:51966\n"
                                             "Playing: Packaged Game (PKGD00001)\n"))
        << "program:\n" << program.output() << program.errors() << "\nhandheld:\n" << handheld.output()
        << handheld.errors() << "\ndiscord:\n" << discord.output() << discord.errors();
    EXPECT_TRUE(discord.wait_output_contains("Packaged Game")) << discord.output() << discord.errors();
    EXPECT_TRUE(discord.wait_output_contains("pkgd00001")) << discord.output();

    program.send_signal(SIGTERM);
    EXPECT_EQ(program.wait_exit(), 0);
    for (Process* stand_in : {&handheld, &discord}) {
        stand_in->send_signal(SIGTERM);
        EXPECT_EQ(stand_in->wait_exit(), 0);
    }
}

TEST(StagedInstall, PrefixAndDestdirPlaceEveryFileBelowTheStage)
{
    TempDir stage;
    const auto installed = install_component("/opt/orvantel", stage.path());
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    EXPECT_EQ(files_below(stage.path()), prefixed("opt/orvantel", expected_files()));
    // Each unit names its program where it runs, not where it was staged.
    for (const auto& program : kPrograms)
        EXPECT_EQ(exec_start(stage.path() + "/opt/orvantel/lib/systemd/user/" + program + ".service"),
                  "/opt/orvantel/bin/" + program);
}

// `make install` under /usr/local: the manual page names the paths there.
TEST(StagedInstall, ManualPageNamesThePathsOfItsPrefix)
{
    TempDir stage;
    const auto installed = install_component("/usr/local", stage.path());
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    expect_manual_names(manual_page(stage.path() + "/usr/local"), "/usr/local");
}

// `make install` installs every component; its manifest names each file once.
TEST(StagedInstall, WholeInstallWritesEveryFileOnce)
{
    TempDir stage;
    const auto installed = run({CMAKE_PATH, "--install", BUILD_DIR, "--prefix", "/opt/orvantel"},
                               {{"DESTDIR", stage.path()}});
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    EXPECT_EQ(files_below(stage.path()), prefixed("opt/orvantel", expected_files()));
    const auto manifest = split(testsupport::read_file(std::string(BUILD_DIR) + "/install_manifest.txt"), '\n');
    EXPECT_EQ(std::set<std::string>(manifest.begin(), manifest.end()).size(), manifest.size())
        << testsupport::read_file(std::string(BUILD_DIR) + "/install_manifest.txt");
}

TEST(UserUnit, BothPassSystemdAnalyzeVerify)
{
    if (std::string(SYSTEMD_ANALYZE_PATH).empty())
        GTEST_SKIP() << "systemd-analyze is not installed";
    // Installed for real below a scratch prefix, so the unit's ExecStart and
    // its man: documentation both resolve.
    TempDir dir;
    const std::string prefix = dir.path() + "/prefix";
    const auto installed = install_component(prefix);
    ASSERT_EQ(installed.status, 0) << installed.output << installed.errors;
    const std::string runtime = dir.path() + "/run";
    ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);

    for (const auto& program : kPrograms) {
        const auto verified = run({SYSTEMD_ANALYZE_PATH, "--user", "verify",
                                   prefix + "/lib/systemd/user/" + program + ".service"},
                                  {{"XDG_RUNTIME_DIR", runtime}, {"HOME", dir.path()}, {"MANPATH", prefix + "/share/man"}});
        EXPECT_EQ(verified.status, 0) << program << ": " << verified.errors;
        // verify reports unknown keys and bad values but still exits 0.
        EXPECT_EQ(verified.errors, "") << program;
    }
}

} // namespace
