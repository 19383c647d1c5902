#include <gtest/gtest.h>

#include "platform/executable_dir.h"

namespace {

// The test programs are built into the same bin/ as the program.
TEST(ExecutableDir, IsTheFolderOfTheRunningProgram)
{
    EXPECT_EQ(executable_dir(), ORVANTEL_BIN_DIR);
}

} // namespace
