/*
 * Holds the table of configuration keys and answers two kinds of question about a name: a lookup
 * that ignores letter case, and a looser one that finds the key a misspelled name is nearest to.
 * The looser one folds both names, counts the edits between them and accepts a count within a
 * limit set by the known name's length. Lookups walk the one table from top to bottom, so the
 * order of its rows settles ties as well as the order of the listed names.
 */
#include "core/config_keys.h"

#include <algorithm>

#include "base/ascii.h"

const std::vector<ConfigKey>& config_keys()
{
    // Built on the first call and kept until the program ends, so the pointers that
    // find_config_key and near_config_key hand out stay usable. button1 and button2 are found for
    // either kind of section.
    static const std::vector<ConfigKey> keys = {
        {"vitaIP", true, false, "auto to find the PS Vita on the LAN, or its address to pin it"},
        {"appID", true, false, "your Discord application's Application ID"},
        {"updateTimer", true, false, "milliseconds between passes (default 5000, at least 100)"},
        {"vitaTimeout", true, false, "time limit of a connection attempt in ms (default 5000)"},
        {"statusDisplay", true, false, "optional: name, state or details"},
        {"imageURL", true, false, "optional: cover art address, {titleId} filled in"},
        {"activityName", true, false, "optional: game (\"Playing <the game>\") or app"},
        {"homeScreen", true, false, "optional: show or hide the presence on the home screen"},
        {"linkURL", true, false, "optional: the page a game opens, {titleId} filled in"},
        {"smallImage", true, false, "optional: a badge, an asset key or an https:// address"},
        {"smallText", true, false, "optional: the badge's hover text"},
        {"artKey", true, false, "optional: your SteamGridDB API key, for cover art"},
        {"history", true, false, "optional: keep a history of the games played"},
        {"historyHidden", true, false, "optional: whether hidden games enter the history"},
        {"title", false, true, "shown instead of the handheld's title"},
        {"image", false, true, "the game's picture: an asset key or an https:// address"},
        {"link", false, true, "an https:// address the game's title and picture open"},
        {"type", false, true, "playing, listening, watching or competing"},
        {"hide", false, true, "yes: nothing is published while the game runs"},
        {"button1", true, true, "optional: a button under the presence"},
        {"button2", true, true, "optional: a second button"},
    };
    return keys;
}

namespace {

bool of_kind(const ConfigKey& key, bool game)
{
    return game ? key.game : key.general;
}


// Edits (an insertion, a deletion, a change, or two neighbours swapped)
// that turn `a` into `b`.
std::size_t edit_distance(const std::string& a, const std::string& b)
{
    // d[i][j] is the number of edits between the first i bytes of a and the first j bytes of b, so
    // row and column 0 are plain insertions and deletions.
    std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
    for (std::size_t i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (std::size_t j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i)
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t change = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
            // Swapped neighbours cost one edit instead of two: "timre" against "timer" reaches 1
            // here and would be 2 without this step.
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[a.size()][b.size()];
}

// The largest std::size_t, so a real distance compares below it and near_config_key can start its
// minimum from it.
constexpr std::size_t kNotNear = static_cast<std::size_t>(-1);

// How many edits apart `typed` is from `known` when it is near enough to be
// a slip of the keyboard for it; kNotNear otherwise.
std::size_t slip_distance(const std::string& typed, const std::string& known)
{
    const std::string a = folded_name(typed);
    const std::string b = folded_name(known);
    // A difference in length costs at least as many edits, and the widest limit below is two, so a
    // longer name cannot pass. Leaving here also keeps the table small for a very long typed name.
    if (a.empty() || a.size() > b.size() + 2)
        return kNotNear;
    const std::size_t distance = edit_distance(a, b);
    // The limit follows the folded length of the known name: two edits from 8 bytes, one from 4 to
    // 7, none below. "hied" is one swap from "hide" (4 bytes) and passes.
    return distance <= (b.size() >= 8 ? 2u : b.size() >= 4 ? 1u : 0u) ? distance : kNotNear;
}

} // namespace

std::string folded_name(const std::string& name)
{
    std::string out;
    for (const char c : name)
        if (c != '_' && c != '-' && c != '.' && c != ' ' && c != '\t')
            out += ascii_lower(c);
    return out;
}

const ConfigKey* find_config_key(const std::string& name, bool game)
{
    // Separators count here: "update_timer" is not found, while near_config_key offers updateTimer
    // for it at distance 0.
    for (const ConfigKey& key : config_keys())
        if (of_kind(key, game) && ascii_iequal(key.name, name))
            return &key;
    return nullptr;
}

bool near_name(const std::string& typed, const std::string& known)
{
    return slip_distance(typed, known) != kNotNear;
}

const ConfigKey* near_config_key(const std::string& name, bool game)
{
    const ConfigKey* nearest = nullptr;
    std::size_t best = kNotNear;
    for (const ConfigKey& key : config_keys()) {
        const std::size_t distance = of_kind(key, game) ? slip_distance(name, key.name) : kNotNear;
        // Strictly less, so the earlier row wins a tie: "button3" is one edit from both buttons
        // and yields button1.
        if (distance < best) {
            nearest = &key;
            best = distance;
        }
    }
    return nearest;
}

std::string config_key_names(bool game)
{
    std::string names;
    for (const ConfigKey& key : config_keys())
        if (of_kind(key, game))
            names += (names.empty() ? "" : ", ") + std::string(key.name);
    return names;
}
