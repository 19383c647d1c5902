#pragma once

// Finding a game's picture on SteamGridDB (API v2): a search by the
// game's title, its best match, then its square grids, its icons and any
// grid, in that order, one request at a time.

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/https_get.h"

constexpr const char* kDefaultArtUrl = "https://www.steamgriddb.com/api/v2";
// Every request's bounds.
constexpr std::chrono::seconds kArtRequestLimit{10};
constexpr std::size_t kArtAnswerMaxBytes = 1024 * 1024;

// Where SteamGridDB is asked: the API's base URL (ORVANTEL_ART_URL, for
// tests against a stand-in) and one more trusted CA (ORVANTEL_ART_CA, a PEM
// file), from the environment.
struct ArtService {
    std::string baseUrl = kDefaultArtUrl; // without a trailing slash
    std::string extraCaFile;              // empty: the system's CAs alone
};
ArtService art_service_from_environment();

enum class ArtFailure {
    none,        // the answer was read: `link` found, or nothing
    refusedKey,  // 401 or 403
    rateLimited, // 429
    server,      // any other status than 200 or 404
    noAnswer,    // no network, a refused certificate, the time limit
    garbled,     // not the API's JSON, or too large
    stopped,
};

struct ArtOutcome {
    ArtFailure failure = ArtFailure::none;
    std::string link; // with `none`: the picture found; empty when there is none
    long status = 0;  // the HTTP status of a refused key, a limit or a server's trouble
    std::string why;  // for noAnswer and garbled
};

// The line that tells the user about a failed `outcome`, saying what to do;
// never holds the key.
std::string art_failure_text(const ArtOutcome& outcome);

class ArtFinder {
public:
    // `http` outlives the finder; `key` is sent only as the bearer token.
    ArtFinder(HttpsClient& http, ArtService service, std::string key);

    // The picture for the game named `title`.
    ArtOutcome find(const std::string& title);

    // One search, to learn whether SteamGridDB takes the key.
    ArtOutcome check_key();

private:
    // One GET of `path` below the base URL; `body` holds a 200's answer.
    ArtOutcome request(const std::string& path, std::string& body);

    HttpsClient& http_;
    ArtService service_;
    std::string key_;
};
