#pragma once

// The folder of the running program's executable (executable_dir_posix.cpp,
// executable_dir_win.cpp), without a trailing separator, in the encoding the
// C runtime's file functions take (on Windows the ANSI code page); empty
// when it cannot be found.

#include <string>

std::string executable_dir();
