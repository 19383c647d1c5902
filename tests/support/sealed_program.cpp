#include "support/sealed_program.h"

#include <cstdlib>

namespace testsupport {

ProcessOptions sealed_program(const TempDir& dir, const std::string& program, const std::vector<std::string>& prefix)
{
    ProcessOptions options;
    options.argv = prefix;
    options.argv.push_back(program);
    options.cwd = dir.path();
    options.env = {{"HOME", dir.path()},
                   {"XDG_RUNTIME_DIR", dir.path()},
                   {"XDG_DATA_HOME", dir.path() + "/data"},
                   {"XDG_CONFIG_HOME", dir.path() + "/config"},
                   {"XDG_STATE_HOME", dir.path() + "/state"},
                   {"XDG_CACHE_HOME", dir.path() + "/cache"}};
    // A stand-in xdg-mime that does nothing comes first, so the launch
    // handler is registered the same way whether or not the machine has one.
    const char* path = std::getenv("PATH");
    options.env["PATH"] = std::string(ORVANTEL_STAND_IN_TOOLS_DIR) + ":" + (path ? path : "/usr/bin:/bin");
    return options;
}

std::string ini_text(const std::string& vitaIP, const std::string& appID, long updateTimer, long vitaTimeout,
                     const std::string& more)
{
    return "[General]\nvitaIP=" + vitaIP + "\nappID=" + appID + "\nupdateTimer=" + std::to_string(updateTimer)
        + "\nvitaTimeout=" + std::to_string(vitaTimeout) + "\n" + more;
}

} // namespace testsupport
