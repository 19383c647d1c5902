/*
 * Converts the cover-art cache between its text form and a map, and decides how long entries count
 * and which are dropped. Parsing is all or nothing: one bad line rejects the whole text. Title ids
 * are lower-cased wherever entries are stored, so a lookup in the map needs a lower-case id.
 */
#include "art/art_cache.h"

#include <algorithm>
#include <vector>

#include "base/ascii.h"
#include "base/text_lines.h"
#include "core/game_settings.h"

bool is_art_title_id(const std::string& text)
{
    return !text.empty() && text.size() <= 9 && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    });
}

std::optional<ArtCache> parse_art_cache(const std::string& text)
{
    ArtCache cache;
    for (const std::string& line : text_lines(text)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<std::string> fields = tab_fields(line);
        // A "last" line that fails these tests falls through to the check below, which rejects the
        // file.
        if (fields[0] == "last" && fields.size() == 3 && is_art_title_id(fields[1])) {
            cache.lastTitleId = fields[1];
            cache.lastTitle = art_cache_title(fields[2]);
            continue;
        }
        const bool art = fields[0] == "art" && fields.size() == 4;
        const bool none = fields[0] == "none" && fields.size() == 3;
        if (!(art || none) || !is_art_title_id(fields[1]))
            return std::nullopt;
        const auto time = whole_number_field(fields[2]);
        if (!time || (art && link_value_problem(fields[3])))
            return std::nullopt;
        // If an id occurs twice, the later line wins.
        cache.entries[ascii_lower(fields[1])] = ArtEntry{art ? fields[3] : std::string(), *time};
    }
    return cache;
}

std::string format_art_cache(const ArtCache& cache)
{
    std::string text = "# Orvantel: cover art found per title id\n";
    if (!cache.lastTitleId.empty())
        text += "last\t" + cache.lastTitleId + "\t" + art_cache_title(cache.lastTitle) + "\n";
    for (const auto& [titleId, entry] : cache.entries) {
        if (entry.link.empty())
            text += "none\t" + titleId + "\t" + std::to_string(entry.time) + "\n";
        else
            text += "art\t" + titleId + "\t" + std::to_string(entry.time) + "\t" + entry.link + "\n";
    }
    return text;
}

bool art_entry_fresh(const ArtEntry& entry, std::int64_t now)
{
    const std::int64_t kept = entry.link.empty() ? kArtNoneKeptSeconds : kArtLinkKeptSeconds;
    // A none learnt at 1000 is fresh up to 605799 and asked again from 605800.
    return entry.time <= now && now - entry.time < kept;
}

void remember_art(ArtCache& cache, const std::string& titleId, const ArtEntry& entry)
{
    cache.entries[ascii_lower(titleId)] = entry;
    while (cache.entries.size() > kArtCacheMaxTitles) {
        // Among equal times the lowest title id goes first. The entry just stored can itself be
        // dropped if its time is the oldest.
        const auto oldest = std::min_element(cache.entries.begin(), cache.entries.end(),
                                             [](const auto& a, const auto& b) { return a.second.time < b.second.time; });
        cache.entries.erase(oldest);
    }
}

std::string art_cache_title(const std::string& title)
{
    std::string kept = title;
    // The cast matters where char is signed: UTF-8 bytes from 0x80 up would be negative there and
    // be blanked as control bytes.
    for (char& c : kept)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = ' ';
    return kept;
}
