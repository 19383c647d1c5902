#pragma once

// SteamGridDB's answers (API v2), read with RapidJSON. Every answer is an
// object {"success": true, "data": [...]}; a search's entries carry the
// game's "id" and "name", an art list's its "url", "mime" and the "nsfw"
// and "humor" tags.

#include <cstdint>
#include <optional>
#include <string>

// What an answer held: `garbled` when it is not such an object.
template <typename T>
struct ReadAnswer {
    bool garbled = false;
    std::optional<T> value; // nothing: no usable entry
};

// The game of a search answer that best matches `title`: the first whose
// name equals it but for ASCII letter case, else the first entry.
ReadAnswer<std::int64_t> best_game(const std::string& json, const std::string& title);

// The link of the first usable picture of an art list: a static image
// (not a GIF), tagged neither NSFW nor humour, whose link Discord takes
// (an https:// URL of printable ASCII, at most 256 bytes).
ReadAnswer<std::string> first_usable_picture(const std::string& json);
