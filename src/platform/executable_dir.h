#pragma once

// Where the running program's executable is (executable_dir_posix.cpp,
// executable_dir_win.cpp), in UTF-8 as every path (files.h); empty when it
// cannot be found.

#include <string>

// The executable's full path, links resolved on Linux.
std::string executable_path();

// The folder of executable_path(), without a trailing separator.
std::string executable_dir();
