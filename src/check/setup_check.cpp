#include "check/setup_check.h"

#include <cstring>
#include <vector>

#include "check/art_check.h"
#include "check/config_check.h"
#include "check/discord_check.h"
#include "check/handheld_check.h"

bool option_given(int argc, const char* const* argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0)
            return true;
    return false;
}

std::string check_title(int argc, const char* const* argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--check") == 0 && argv[i + 1][0] != '-')
            return argv[i + 1];
    return "";
}

int run_setup_check(const ConfigPlaces& places, bool verbose, const CheckReport& report, const std::string& artTitle)
{
    bool problem = false;
    const CheckReport counted = [&](const CheckLine& line) {
        problem = problem || line.verdict == Verdict::problem;
        report(line);
    };
    const auto config = check_config(places, counted);
    if (config) {
        check_discord(config->appID, verbose, counted);
        check_handheld(*config, counted);
        std::vector<ConfigWarning> warnings;
        check_art(presence_options(*config, warnings), artTitle, counted);
        report({Verdict::detail, "not seen from here: Discord's User Settings > Activity Privacy > \"Share your "
                                 "detected activities with others\" must be on"});
        report({Verdict::detail, "not seen from here: with the status Invisible nobody sees the activity"});
    }
    return problem ? 1 : 0;
}
