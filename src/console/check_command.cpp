#include "console/check_command.h"

#include "check/setup_check.h"
#include "console/own_window_pause.h"
#include "platform/console.h"

int run_check_command(const ConfigPlaces& places, bool verbose, const std::string& artTitle)
{
    // Written straight away, on this thread: the check runs nothing beside
    // it that a stalled terminal could hold up.
    const int status = run_setup_check(places, verbose, [](const CheckLine& line) {
        write_standard_stream(StandardStream::output, format_check_line(line) + "\n");
    }, artTitle);
    pause_in_own_window();
    return status;
}
