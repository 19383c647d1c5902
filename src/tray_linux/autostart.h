#pragma once

// "Start at login": the XDG autostart entry
// $XDG_CONFIG_HOME/autostart/orvantel.desktop (~/.config/autostart/ by
// default), which names this program by its absolute path. Every desktop
// that reads XDG autostart entries (GNOME, KDE Plasma, XFCE, Cinnamon,
// MATE, LXQt) starts what it names at each login; on systemd
// desktops it becomes a unit of the graphical session by itself.

#include <optional>
#include <string>

// The entry's Exec= value for `exePath`: the path quoted and escaped as
// desktop entries are read (the quoting rules of the Exec key, then those
// of a string value), so no path is ever split or expanded. Nothing
// for a path that no entry can hold (not absolute, control bytes, not
// UTF-8).
std::optional<std::string> autostart_exec_value(const std::string& exePath);

// The whole entry for `exePath`; empty when autostart_exec_value gives nothing.
std::string autostart_entry(const std::string& exePath);

// True when `entry` (a file's text) starts `exePath`: its Exec= line is the
// one autostart_entry writes, and it is not switched off with Hidden=true.
bool entry_starts(const std::string& entry, const std::string& exePath);

// The entry's place; empty when neither XDG_CONFIG_HOME nor HOME names an
// absolute folder.
std::string autostart_path();

// True when the entry exists and starts `exePath`. An entry that names
// another copy of the program does not count.
bool starts_at_login(const std::string& exePath);

// Writes the entry (whole, replacing any other) or removes it; removing an
// entry that is not there succeeds. False, with the reason in `error`, when
// it cannot.
bool set_start_at_login(const std::string& exePath, bool start, std::string& error);
