#include "core/config_places.h"

#include "core/config.h"
#include "core/terminal_text.h"
#include "platform/files.h"

namespace {

std::string path_in(const std::string& place)
{
    // "/" separates on Windows as well.
    return place.empty() ? kConfigFileName : place + "/" + kConfigFileName;
}

std::string place_name(const std::string& place)
{
    return place.empty() ? "the working directory" : terminal_safe(place);
}

} // namespace

std::optional<std::string> find_config_file(const ConfigPlaces& places)
{
    for (const std::string& place : places)
        if (is_regular_file(path_in(place)))
            return path_in(place);
    return std::nullopt;
}

std::string config_places_hint(const ConfigPlaces& places)
{
    std::string named;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (i > 0)
            named += i + 1 == places.size() ? " and in " : ", in ";
        named += place_name(places[i]);
    }
    return std::string("Looked for ") + kConfigFileName + " in " + named + "; copy orvantel.ini.example "
        + (places.size() > 1 ? "to one of them" : "there") + " as " + kConfigFileName + " and fill in appID and vitaIP";
}
