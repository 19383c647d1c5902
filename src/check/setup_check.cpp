#include "check/setup_check.h"

#include <cstring>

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

int run_setup_check(const ConfigPlaces& places, bool verbose, const CheckReport& report)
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
        report({Verdict::detail, "not seen from here: Discord's User Settings > Activity Privacy > \"Share your "
                                 "detected activities with others\" must be on"});
        report({Verdict::detail, "not seen from here: with the status Invisible nobody sees the activity"});
    }
    return problem ? 1 : 0;
}
