#include "check/art_check.h"

#include "art/art_cache.h"
#include "art/art_finder.h"
#include "core/terminal_text.h"
#include "platform/state_dir.h"

namespace {

// The game the lookup was last asked about, from the cache; empty without one.
std::string last_title_seen()
{
    const std::string directory = state_directory();
    if (directory.empty())
        return "";
    const auto text = read_state_file(directory, kArtCacheFileName, kArtCacheMaxBytes);
    const auto cache = text ? parse_art_cache(*text) : std::nullopt;
    return cache ? cache->lastTitle : "";
}

} // namespace

void check_art(const PresenceOptions& options, const std::string& title, const CheckReport& report)
{
    if (options.artKey.empty())
        return;
    const ArtService service = art_service_from_environment();
    HttpsClient http(service.extraCaFile);
    ArtFinder finder(http, service, options.artKey);
    const std::string shownKey = "artKey " + masked_key(options.artKey);
    const ArtOutcome keyCheck = finder.check_key();
    if (keyCheck.failure != ArtFailure::none) {
        report({Verdict::problem, terminal_safe(art_failure_text(keyCheck))});
        return;
    }
    report({Verdict::ok, "SteamGridDB accepts " + shownKey});

    const std::string game = title.empty() ? last_title_seen() : title;
    if (game.empty()) {
        report({Verdict::detail, "cover art: no game seen yet; name one, as --check \"Persona 4 Golden\""});
        return;
    }
    const std::string shownGame = "\"" + terminal_safe(game) + "\"";
    const ArtOutcome found = finder.find(game);
    if (found.failure != ArtFailure::none)
        report({Verdict::problem, "cover art for " + shownGame + ": " + terminal_safe(art_failure_text(found))});
    else if (found.link.empty())
        report({Verdict::ok, "cover art for " + shownGame + ": none on SteamGridDB; the image key is used"});
    else
        report({Verdict::ok, "cover art for " + shownGame + ": " + terminal_safe(found.link)});
}
