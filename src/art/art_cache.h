#pragma once

// What the cover-art lookup has learnt, kept in the state directory so a
// game played daily costs one request a month:
//   # Orvantel: cover art found per title id
//   last	pcse00120	Persona 4 Golden
//   art	pcse00120	1767400000	https://cdn.example/grid/p4g.png
//   none	abcd12345	1767400000
// Fields are split by tabs; times are seconds since the Unix epoch. `last`
// is the game asked about last, for the setup check. Any other line makes
// the file garbled.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

constexpr const char* kArtCacheFileName = "cover-art";
// 1,000 lines of a title id, a time and a 256-byte link fit several times.
constexpr std::size_t kArtCacheMaxBytes = 1024 * 1024;
// The most titles kept; past it the oldest are dropped.
constexpr std::size_t kArtCacheMaxTitles = 1000;
// How long a link found is used, and a title with nothing found is not asked again.
constexpr std::int64_t kArtLinkKeptSeconds = 30 * 24 * 60 * 60;
constexpr std::int64_t kArtNoneKeptSeconds = 7 * 24 * 60 * 60;

struct ArtEntry {
    std::string link;     // empty: nothing found ("none")
    std::int64_t time = 0; // when it was learnt
};

struct ArtCache {
    std::map<std::string, ArtEntry> entries; // by lower-case title id
    std::string lastTitleId;
    std::string lastTitle;
};

// The cache `text` holds; nothing when it is garbled.
std::optional<ArtCache> parse_art_cache(const std::string& text);

// The file's text for `cache`.
std::string format_art_cache(const ArtCache& cache);

// Whether `entry` may still be used at `now`: a link for kArtLinkKeptSeconds,
// a none for kArtNoneKeptSeconds. An entry from the future (the clock was
// set back) is asked again.
bool art_entry_fresh(const ArtEntry& entry, std::int64_t now);

// Stores `entry` for `titleId` (any letter case), then drops the oldest
// entries past kArtCacheMaxTitles.
void remember_art(ArtCache& cache, const std::string& titleId, const ArtEntry& entry);

// Whether the cache can keep `text` as a title id: 1 to 9 ASCII letters
// and digits, as the handheld's ids are. Art is looked up for no other.
bool is_art_title_id(const std::string& text);

// `title` as the cache keeps it: control bytes (tabs, line ends) become blanks.
std::string art_cache_title(const std::string& title);
