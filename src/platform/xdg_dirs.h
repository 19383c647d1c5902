#pragma once

// The XDG base folders (xdg_dirs_posix.cpp; Linux only).

#include <string>

// The folder that the environment variable `variable` names when it is an
// absolute path, as the XDG rule asks, or else `belowHome` ("/.config") below
// an absolute $HOME; empty when neither names an absolute folder.
std::string xdg_base_dir(const char* variable, const char* belowHome);
