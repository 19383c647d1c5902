#pragma once

// What the holder of the instance lock (platform/instance_lock.h) records
// of itself, for a second start to say: its program's name and process id,
// as two lines of text. Pure: the same on every platform.

#include <optional>
#include <string>

struct InstanceHolder {
    std::string program; // "the tray program"
    unsigned long pid = 0;
};

// "the tray program\n1234\n".
std::string instance_record(const InstanceHolder& holder);

// The holder in `text`; nothing when `text` is not a whole record (the
// holder has not finished writing it, or something else wrote the file).
std::optional<InstanceHolder> read_instance_record(const std::string& text);

// "Orvantel is already running: the tray program, process 1234", or only
// its first part when the holder is unknown.
std::string already_running_text(const std::optional<InstanceHolder>& holder);
