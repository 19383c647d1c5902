#pragma once

// Pausing the sharing: while `sharingPaused` (shared_state.h) is true the
// publisher shows nothing in Discord, and the handheld is still polled and
// shown. The choice is kept as the file kPauseFileName in the state
// directory (state_dir.h), so it outlasts a restart and every Orvantel
// program of the user follows it: whoever changes it writes the file, and a
// running program watches the directory (watch_pause_file) and takes the
// new value at once. The file is the one channel: no socket or pipe is opened,
// and only the user who owns the state directory can write it.
//
//   # Orvantel: sharing with Discord is paused
//   paused=yes

#include <string>

#include "platform/directory_watch.h"

constexpr const char* kPauseFileName = "paused";

// What the screen and the tooltip add while sharing is paused.
constexpr const char* kPausedMark = "(paused: not shown in Discord)";

// True when the file's `text` says paused (a line "paused=yes"); anything
// else, a missing file among them, is not paused.
bool pause_text_says_paused(const std::string& text);

// The file's text for `paused`.
std::string pause_text(bool paused);

// The path of the file; empty when there is no state directory.
std::string pause_file_path();

// Takes the file's value into `sharingPaused`, noting a change when it
// differs. Returns the value.
bool load_sharing_pause();

// Keeps `paused` in the file and in `sharingPaused` (noting a change when it
// differs). False, with the reason in `error`, when the file cannot be
// written: the flag is still set, for this run only.
bool set_sharing_paused(bool paused, std::string& error);

// Flips the pause, as a tray's "Pause sharing" does, and says so in a
// message (and why it is kept for this run only, when it is).
void toggle_sharing_pause();

// Points `watch` at the file, making the state directory when it is
// missing, so that its waits end when another program changes the pause;
// the caller then loads it (load_sharing_pause) after such a wait. A
// directory that cannot be watched is said once, and false returned.
bool watch_pause_file(DirectoryWatch& watch);
