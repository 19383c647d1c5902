#include "bridge/startup.h"

#include "core/output_sink.h"

std::optional<Startup> start_up(const ConfigPlaces& places, const InstanceLock& lock,
                                const std::function<bool()>& stopRequested)
{
    const auto found = find_config_file(places);
    auto config = found ? read_config(*found, stopRequested) : std::nullopt;
    if (!config)
        return std::nullopt;
    Startup startup{*found, std::move(*config), {}, {}};
    std::vector<ConfigWarning> noticed = startup.config.warnings;
    startup.presence = presence_options(startup.config, noticed);
    startup.warnings = warning_texts(noticed);
    if (lock.state() == InstanceLock::State::kUnavailable)
        startup.warnings.push_back("A second Orvantel would not be noticed: " + lock.reason());
    return startup;
}

void post_warnings(const std::vector<std::string>& warnings)
{
    for (const std::string& warning : warnings)
        post_message(warning);
}
