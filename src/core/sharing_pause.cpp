#include "core/sharing_pause.h"

#include "base/text_lines.h"
#include "core/change_signal.h"
#include "core/output_sink.h"
#include "core/shared_state.h"
#include "core/terminal_text.h"
#include "platform/files.h"
#include "platform/state_dir.h"

namespace {

// A longer file is not ours.
constexpr std::size_t kPauseFileMaxBytes = 4096;

void take(bool paused)
{
    if (sharingPaused.exchange(paused) != paused)
        note_change(Change::settings);
}

} // namespace

bool pause_text_says_paused(const std::string& text)
{
    for (const std::string& line : text_lines(text))
        if (line == "paused=yes")
            return true;
    return false;
}

std::string pause_text(bool paused)
{
    return std::string("# Orvantel: sharing with Discord is ") + (paused ? "paused" : "on") + "\npaused="
        + (paused ? "yes" : "no") + "\n";
}

std::string pause_file_path()
{
    return state_directory_file(kPauseFileName);
}

bool load_sharing_pause()
{
    const std::string directory = state_directory();
    const auto text = directory.empty() ? std::nullopt : read_state_file(directory, kPauseFileName, kPauseFileMaxBytes);
    const bool paused = text && pause_text_says_paused(*text);
    take(paused);
    return paused;
}

bool set_sharing_paused(bool paused, std::string& error)
{
    // The file first: a watcher woken by the change (on Windows by any file
    // renamed in the directory) must not read the old value after the flag
    // has taken the new one.
    const std::string directory = state_directory();
    bool kept = false;
    if (directory.empty())
        error = why_no_state_directory();
    else if (!replace_whole_file(directory, kPauseFileName, pause_text(paused)))
        error = "cannot write " + state_file_path(directory, kPauseFileName);
    else
        kept = true;
    take(paused);
    return kept;
}

void toggle_sharing_pause()
{
    const bool pause = !sharingPaused.load();
    std::string error;
    if (!set_sharing_paused(pause, error))
        post_message("Cannot keep the pause for the next start: " + terminal_safe(error));
    post_message(pause ? "Pause sharing: on, nothing is shown in Discord" : "Pause sharing: off");
}

bool watch_pause_file(DirectoryWatch& watch)
{
    const std::string directory = state_directory();
    std::string error;
    if (!directory.empty() && make_directories(directory) && watch.open(directory, kPauseFileName, error))
        return true;
    post_message("Warning: the pause is not followed from other programs (orvantel --pause): cannot watch "
                 + terminal_safe(directory.empty() ? why_no_state_directory() : directory)
                 + (error.empty() ? "" : ": " + error));
    return false;
}
