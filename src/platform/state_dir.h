#pragma once

// Where the program keeps what it learns between runs, and the few file
// operations on it and on other files written whole (state_dir_posix.cpp,
// state_dir_win.cpp). Paths are UTF-8.

#include <cstddef>
#include <optional>
#include <string>

// Linux: $XDG_STATE_HOME/orvantel, or ~/.local/state/orvantel when that is
// unset or not absolute. Windows: Orvantel in the LocalAppData known folder
// (%LOCALAPPDATA%\Orvantel), where the background program's log is too.
// Empty when no such directory can be named (no home). The directory may
// not exist yet.
std::string state_directory();

// Why state_directory() names none ("HOME is not set"); empty when it does.
std::string why_no_state_directory();

// The path of the file `name` in `directory`, in the system's own form
// (a backslash between them on Windows), as the user is shown it.
std::string state_file_path(const std::string& directory, const std::string& name);

// The path of the file `name` in state_directory(); empty without one.
inline std::string state_directory_file(const std::string& name)
{
    const std::string directory = state_directory();
    return directory.empty() ? std::string() : state_file_path(directory, name);
}

// The content of the file `name` in `directory` when it is a regular file of
// at most `maxBytes` bytes; nothing otherwise.
std::optional<std::string> read_state_file(const std::string& directory, const std::string& name,
                                           std::size_t maxBytes);

// Writes `text` as the file `name` in `directory`, creating the directory (and the ones
// above it) as needed. The file is replaced whole: a reader sees the old
// content or the new, never a part. Any folder serves, not only the state
// directory (the Linux autostart entry is written so too). False when it
// cannot be written.
bool replace_whole_file(const std::string& directory, const std::string& name, const std::string& text);
