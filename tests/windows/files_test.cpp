// The file functions of the Windows platform layer under wine, on UTF-8
// paths that the ANSI code page cannot hold.

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/state_dir.h"
#include "support/temp_dir.h"

namespace {

const std::string kJapan = "\xE6\x97\xA5\xE6\x9C\xAC"; // 日本
const std::string kLukasz = "\xC5\x81ukasz";          // Łukasz

TEST(WindowsFiles, MakeWriteAndReadInFoldersOfAnyName)
{
    const testsupport::TempDir dir;
    const std::string folder = dir.path() + "\\" + kJapan + "\\" + kLukasz;
    ASSERT_TRUE(make_directories(folder));
    EXPECT_TRUE(make_directories(folder)) << "one that exists";
    EXPECT_FALSE(is_regular_file(folder));
    EXPECT_FALSE(read_regular_file(folder));

    ASSERT_TRUE(replace_whole_file(folder, "handheld", "address=10.0.0.9\n"));
    EXPECT_EQ(read_state_file(folder, "handheld", 4096), "address=10.0.0.9\n");
    // "/" separates as well as "\", as config_places writes paths.
    for (const std::string& path : {folder + "\\handheld", dir.path() + "/" + kJapan + "/" + kLukasz + "/handheld"}) {
        SCOPED_TRACE(path);
        EXPECT_TRUE(is_regular_file(path));
        EXPECT_EQ(read_regular_file(path), "address=10.0.0.9\n");
    }

    const std::string missing = dir.path() + "\\" + kJapan + "\\orvantel.ini";
    EXPECT_FALSE(is_regular_file(missing));
    EXPECT_FALSE(read_regular_file(missing));
    // A device opens, but is not a file to read to its end.
    EXPECT_FALSE(read_regular_file("NUL"));
}

} // namespace
