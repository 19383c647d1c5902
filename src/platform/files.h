#pragma once

// The few file operations the program does on paths it is given (files_posix.cpp,
// files_win.cpp). Paths are UTF-8 on every platform; on Windows each is
// handed to the wide functions, so a folder outside the ANSI code page
// serves as any other.

#include <optional>
#include <string>

// True when `path` is a regular file after links are followed (not
// missing, not a directory, a FIFO or a device). Nothing is opened.
bool is_regular_file(const std::string& path);

// The whole content of `path` when it is a regular file after links are
// followed; nothing when it is not, or cannot be opened or read. Something
// else in its place (a FIFO, a device) is never waited on.
std::optional<std::string> read_regular_file(const std::string& path);

// Like mkdir -p: creates `path` and the directories above it that are
// missing (on Linux readable by the user alone). True when `path` is a
// directory afterwards.
bool make_directories(const std::string& path);
