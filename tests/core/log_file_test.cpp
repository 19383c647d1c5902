// The background programs' log file on Linux: one line per message, whatever
// it holds, and a cap that keeps one older file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "support/temp_dir.h"
#include "core/log_file.h"

namespace {

using testsupport::read_file;
using testsupport::TempDir;

TEST(LogFile, CreatesItsFolderAndKeepsEachMessageOnOneLine)
{
    TempDir dir;
    LogFile log(dir.path() + "/state/orvantel/orvantel-tray.log");
    std::string error;
    ASSERT_TRUE(log.open(error)) << error;
    log.message("Playing: A\nB\x1b[2J");
    const std::string text = read_file(log.path());
    // "YYYY-MM-DD hh:mm:ss " in front.
    ASSERT_GT(text.size(), 20u);
    EXPECT_EQ(text[4], '-');
    EXPECT_EQ(text.substr(20), "Playing: A?B?[2J\n");
    struct stat status {};
    ASSERT_EQ(stat(log.path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST(LogFile, AFullLogBecomesTheOlderOne)
{
    TempDir dir;
    const std::string path = dir.write_file("orvantel-tray.log", std::string(90, 'x') + "\n");
    LogFile log(path, 100);
    std::string error;
    ASSERT_TRUE(log.open(error)) << error;
    // Each line here would take the file beyond 100 bytes: each starts a
    // new file, and the one before becomes the older one.
    log.message("first");
    EXPECT_EQ(read_file(path).substr(20), "first\n");
    EXPECT_EQ(read_file(path + ".1"), std::string(90, 'x') + "\n");
    log.message(std::string(70, 'y'));
    EXPECT_EQ(read_file(path).substr(20), std::string(70, 'y') + "\n");
    EXPECT_EQ(read_file(path + ".1").substr(20), "first\n");
    log.message("third");
    EXPECT_EQ(read_file(path).substr(20), "third\n");
    EXPECT_EQ(read_file(path + ".1").substr(20), std::string(70, 'y') + "\n");
}

TEST(LogFile, AFolderInThePlaceOfTheFileIsAnError)
{
    TempDir dir;
    LogFile log(dir.path());
    std::string error;
    EXPECT_FALSE(log.open(error));
    EXPECT_FALSE(error.empty());
}

} // namespace
