#pragma once

#include <string>

// The folder that holds the running program's executable, without a
// trailing separator, in the narrow encoding that the C runtime's file
// functions take (on Windows the ANSI code page); empty when the platform
// cannot tell (executable_dir_posix.cpp, executable_dir_win.cpp).
std::string executable_dir();
