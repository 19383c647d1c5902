#include "console/pause_command.h"

#include <cstring>
#include <string>

#include "core/sharing_pause.h"
#include "core/terminal_text.h"
#include "platform/console.h"

std::optional<int> answer_pause_options(int argc, const char* const* argv)
{
    std::optional<bool> pause;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--pause") == 0)
            pause = true;
        else if (std::strcmp(argv[i], "--resume") == 0)
            pause = false;
    }
    if (!pause)
        return std::nullopt;
    std::string error;
    if (!set_sharing_paused(*pause, error)) {
        write_standard_stream(StandardStream::error, std::string("Cannot ") + (*pause ? "pause" : "resume")
                                                         + " sharing: " + terminal_safe(error) + "\n");
        return 1;
    }
    const std::string kept = terminal_safe(pause_file_path());
    const std::string said = *pause
        ? "Sharing paused: Orvantel shows nothing in Discord until orvantel --resume; a running Orvantel clears "
          "its presence now. Kept in " + kept + "\n"
        : "Sharing resumed: a running Orvantel shows the current game in Discord again. Kept in " + kept + "\n";
    return write_standard_stream(StandardStream::output, said) ? 0 : 1;
}
