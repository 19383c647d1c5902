/*
 * Asks SteamGridDB for a game's picture and sorts what can happen into an ArtOutcome. find() and
 * check_key() both go through request(), which turns transport results and HTTP statuses into
 * failures, and then hand the body to the JSON readers. "Nothing found" is a success with an empty
 * link, which callers must tell apart from a failure. Nothing is retried here.
 */
#include "art/art_finder.h"

#include <cstdlib>
#include <utility>

#include "art/art_answers.h"
#include "presence/image_url.h"

namespace {

// Static pictures only, and none tagged NSFW or humour.
constexpr const char* kPlainPictures = "types=static&nsfw=false&humor=false";
// Discord shows the large image as a square.
constexpr const char* kSquareGrids = "dimensions=512x512,1024x1024";
// Icons also come as Windows .ico files, which Discord does not show.
constexpr const char* kPngOnly = "mimes=image%2Fpng";
// The search of the key check.
constexpr const char* kKeyCheckTerm = "PlayStation Vita";

std::string environment(const char* name)
{
    // getenv() gives null for an unset variable, and a std::string must not be built from null;
    // unset and empty thus look the same to the callers.
    const char* value = std::getenv(name);
    return value ? value : "";
}

ArtOutcome garbled(const char* why)
{
    ArtOutcome outcome;
    outcome.failure = ArtFailure::garbled;
    outcome.why = why;
    return outcome;
}

} // namespace

ArtService art_service_from_environment()
{
    ArtService service;
    const std::string url = environment("ORVANTEL_ART_URL");
    if (!url.empty())
        service.baseUrl = url;
    while (!service.baseUrl.empty() && service.baseUrl.back() == '/')
        service.baseUrl.pop_back();
    service.extraCaFile = environment("ORVANTEL_ART_CA");
    return service;
}

std::string art_failure_text(const ArtOutcome& outcome)
{
    const std::string later = "; cover art is asked for again later";
    // A stop and a success have no text; both give an empty string.
    switch (outcome.failure) {
    case ArtFailure::refusedKey:
        return "SteamGridDB refused artKey (" + std::to_string(outcome.status)
            + "): copy the key from your SteamGridDB preferences again";
    case ArtFailure::rateLimited:
        return "SteamGridDB limits the requests (" + std::to_string(outcome.status) + ")" + later;
    case ArtFailure::server:
        return "SteamGridDB answered " + std::to_string(outcome.status) + later;
    case ArtFailure::noAnswer:
        return "SteamGridDB cannot be reached (" + outcome.why + "): check the network" + later;
    case ArtFailure::garbled:
        return "SteamGridDB's answer cannot be read (" + outcome.why + ")" + later;
    case ArtFailure::stopped:
    case ArtFailure::none:
        break;
    }
    return "";
}

ArtFinder::ArtFinder(HttpsClient& http, ArtService service, std::string key)
    : http_(http), service_(std::move(service)), key_(std::move(key))
{
}

ArtOutcome ArtFinder::request(const std::string& path, std::string& body)
{
    // `body` is written only for a 200 or a 404. After a failure it still holds what the caller
    // had in it, so `failure` must be looked at before the body is parsed.
    const HttpsReply reply = http_.get(service_.baseUrl + path, key_, kArtRequestLimit, kArtAnswerMaxBytes);
    ArtOutcome outcome;
    switch (reply.outcome) {
    case HttpsReply::Outcome::answered:
        break;
    case HttpsReply::Outcome::stopped:
        outcome.failure = ArtFailure::stopped;
        return outcome;
    case HttpsReply::Outcome::tooLarge:
        // The text names kArtAnswerMaxBytes by its present value and has to change with it.
        return garbled("longer than 1 MiB");
    case HttpsReply::Outcome::timedOut:
        outcome.failure = ArtFailure::noAnswer;
        outcome.why = "no answer within " + std::to_string(kArtRequestLimit.count()) + " s";
        return outcome;
    case HttpsReply::Outcome::failed:
        outcome.failure = ArtFailure::noAnswer;
        outcome.why = reply.error;
        return outcome;
    }
    // Set for a 200 and a 404 too, so a status other than 0 does not by itself mean a failure.
    outcome.status = reply.status;
    if (reply.status == 200)
        body = reply.body;
    else if (reply.status == 404)
        body = R"({"success":true,"data":[]})"; // no such game, no such art: nothing found
    else if (reply.status == 401 || reply.status == 403)
        outcome.failure = ArtFailure::refusedKey;
    else if (reply.status == 429)
        outcome.failure = ArtFailure::rateLimited;
    else
        outcome.failure = ArtFailure::server;
    return outcome;
}

ArtOutcome ArtFinder::check_key()
{
    std::string body;
    ArtOutcome outcome = request("/search/autocomplete/" + percent_encoded(kKeyCheckTerm), body);
    // Only the shape of the answer counts here. An empty list, or a 404 turned into one, still
    // passes as a key that was taken.
    if (outcome.failure == ArtFailure::none && best_game(body, "").garbled)
        return garbled("not SteamGridDB's JSON");
    return outcome;
}

ArtOutcome ArtFinder::find(const std::string& title)
{
    std::string body;
    ArtOutcome outcome = request("/search/autocomplete/" + percent_encoded(title), body);
    if (outcome.failure != ArtFailure::none)
        return outcome;
    const ReadAnswer<std::int64_t> game = best_game(body, title);
    if (game.garbled)
        return garbled("not SteamGridDB's JSON");
    // The outcome still says `none` with an empty link, which ArtLookup stores as "nothing found".
    if (!game.value)
        return outcome;
    const std::string id = std::to_string(*game.value);
    // From best fit to last resort: the square grids, then PNG icons, then a grid of any size. A
    // list is asked for only when the one before had no usable picture, so one find() makes at
    // most four requests, each with its own kArtRequestLimit.
    const std::string lists[] = {
        "/grids/game/" + id + "?" + kSquareGrids + "&" + kPlainPictures,
        "/icons/game/" + id + "?" + kPngOnly + "&" + kPlainPictures,
        "/grids/game/" + id + "?" + kPlainPictures,
    };
    for (const std::string& list : lists) {
        outcome = request(list, body);
        // A failed list ends the search instead of moving on to the next. Otherwise a rate limit
        // on the grids could end up remembered as a game without art.
        if (outcome.failure != ArtFailure::none)
            return outcome;
        const ReadAnswer<std::string> picture = first_usable_picture(body);
        if (picture.garbled)
            return garbled("not SteamGridDB's JSON");
        if (picture.value) {
            outcome.link = *picture.value;
            return outcome;
        }
    }
    return outcome;
}
