/*
 * Turns the parsed lines of the games' sections into one GameSettings per title id, with warnings
 * for what is wrong in them. The lines are first grouped by section and key; then each key is
 * looked up in the key table, one of its lines is chosen, and that value is checked and stored.
 * Title ids are put in lower case both when stored and when looked up, so the letter case in the
 * file does not matter. The groups hold pointers into the IniText, which must stay unchanged while
 * they are in use.
 */
#include "core/game_settings.h"

#include <algorithm>
#include <cctype>

#include "base/ascii.h"
#include "base/https_link.h"
#include "core/config.h"
#include "core/config_keys.h"
#include "core/ini_text.h"
#include "core/terminal_text.h"
#include "discord_rpc.h"

namespace {

// A PS Vita title id: four letters and five digits for a released game
// (PCSE00120), nine letters and digits for homebrew (VITASHELL).
constexpr std::size_t kTitleIdBytes = 9;
// In lower case because is_title_id compares it with a lowered name.
constexpr const char* kHomeScreenSection = "livearea";

bool printable_without_blanks(const std::string& text)
{
    // Accepts 0x21 to 0x7E, so blanks, control bytes and the bytes of non-ASCII UTF-8 characters
    // fail. Empty text passes, which is why the callers test the length themselves.
    return std::all_of(text.begin(), text.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value > 0x20 && value < 0x7F;
    });
}

std::string url_rule()
{
    return "an https:// URL of at most " + std::to_string(DISCORD_MAX_IMAGE_URL_BYTES)
        + " bytes of printable ASCII without blanks";
}

bool is_https_url(const std::string& text)
{
    // The scheme alone is refused, since something must follow it; a URL of exactly the maximum
    // length is accepted.
    return starts_with_https(text) && text.size() > kHttpsScheme.size() && text.size() <= DISCORD_MAX_IMAGE_URL_BYTES
        && printable_without_blanks(text);
}

// The values of one game's section as written, every line of each key.
struct Section {
    std::string name; // as first written
    // The pointers are borrowed from IniText::pairs and own nothing.
    std::map<std::string, std::vector<const IniPair*>> values; // by key in lower case, in file order
    std::vector<std::string> keyNames;                         // as first written, in file order
};

std::map<std::string, Section> game_sections(const IniText& ini)
{
    std::map<std::string, Section> sections;
    for (const IniPair& pair : ini.pairs) {
        // The rest of a cut line is no line the user wrote as such.
        if (!is_title_id(pair.section) || pair.rest)
            continue;
        // [PCSE00120] and a later [pcse00120] become one section here, reported under the first
        // spelling.
        Section& entry = sections[ascii_lower(pair.section)];
        if (entry.name.empty())
            entry.name = pair.section;
        // Indexing creates an empty list for a key not met before, so an empty list marks its
        // first line. "Title" and then "title" share one list, and keyNames gets just "Title".
        auto& lines = entry.values[ascii_lower(pair.name)];
        if (lines.empty())
            entry.keyNames.push_back(pair.name);
        lines.push_back(&pair);
    }
    return sections;
}

// "Warning: <key> "<value>" in [<section>] of orvantel.ini <problem>"; the
// value is left out when it is empty.
ConfigWarning warning(const Section& section, const std::string& key, int line, const std::string& value,
                      const std::string& problem)
{
    // The section and key fields keep the names as passed in; the words shown to the user go
    // through terminal_safe.
    return {section.name, key, line,
            "Warning: " + terminal_safe(key) + (value.empty() ? "" : " \"" + terminal_safe(value) + "\"") + " in ["
                + terminal_safe(section.name) + "] of " + kConfigFileName + " " + problem};
}

std::optional<ActivityType> activity_type_of(const std::string& value)
{
    const std::string word = ascii_lower(value);
    if (word == "playing")
        return ActivityType::Playing;
    if (word == "listening")
        return ActivityType::Listening;
    if (word == "watching")
        return ActivityType::Watching;
    if (word == "competing")
        return ActivityType::Competing;
    return std::nullopt;
}

// Sets the known `key` of `settings` from `value`; what is wrong with the
// value when it cannot be used. A key of the table that GameSettings does
// not hold sets nothing here.
std::optional<std::string> apply(GameSettings& settings, const std::string& key, const std::string& value)
{
    // Expects the key in lower case. A refusal returns before the assignment, so the field keeps
    // the value it had, which for read_game_settings is the default.
    if (key == "title") {
        settings.title = value;
    } else if (key == "image") {
        if (const auto problem = image_value_problem(value))
            return *problem + "; it is not used";
        settings.image = value;
    } else if (key == "link") {
        if (const auto problem = link_value_problem(value))
            return *problem + "; it is not used";
        settings.link = value;
    } else if (key == "button1" || key == "button2") {
        settings.buttons[key == "button1" ? 0 : 1] = value; // checked with [General]'s (presence_options.h)
    } else if (key == "type") {
        const auto type = activity_type_of(value);
        if (!type)
            return std::string("is not playing, listening, watching or competing; playing is used");
        settings.type = *type;
    } else if (key == "hide") {
        const std::string word = ascii_lower(value);
        if (word != "yes" && word != "no")
            return std::string("is not yes or no; the game is not hidden");
        settings.hide = word == "yes";
    }
    return std::nullopt;
}

} // namespace

GameSettingsMap read_game_settings(const IniText& ini, std::vector<ConfigWarning>& warnings)
{
    GameSettingsMap games;
    // The map is ordered by lowered title id, so warnings come section by section in that order,
    // and not in the order of the file.
    for (const auto& [id, section] : game_sections(ini)) {
        GameSettings settings;
        // A key gives at most one warning, the first that fits: a cut address, an unusable value,
        // a continued line, a repeated key. A cut address does not reach apply, but a cut title
        // does and is stored as far as it was read.
        for (const std::string& keyName : section.keyNames) {
            // The values are filed under the lowered name, so the spelling from the file has to be
            // lowered again; at() finds it because game_sections fills both members together.
            const std::vector<const IniPair*>& lines = section.values.at(ascii_lower(keyName));
            const ConfigKey* known = find_config_key(keyName, true);
            if (!known) {
                // The near key is just a suggestion: with "titel" the user is asked about title,
                // but the value is not applied.
                const ConfigKey* near = near_config_key(keyName, true);
                warnings.push_back(warning(section, keyName, lines.front()->line, "",
                                           "is not a key of a game's section (" + config_key_names(true) + "); "
                                               + (near ? "did you mean " + std::string(near->name) + "?"
                                                       : std::string("it is ignored"))));
                continue;
            }
            // Taken from the table and lowered, so the comparisons here and in apply hold however
            // the file spells the key.
            const std::string key = ascii_lower(known->name);
            // An empty value is no value, as for the keys of [General].
            const auto first = std::find_if(lines.begin(), lines.end(), [](const IniPair* line) {
                return !line->value.empty();
            });
            const bool button = key == "button1" || key == "button2";
            // With nothing but empty lines, other keys stop here without a warning and keep their
            // defaults; a button goes on with its first line.
            if (first == lines.end() && !button)
                continue;
            const auto continued = std::find_if(lines.begin(), lines.end(), [](const IniPair* line) {
                return line->continuation;
            });
            // Continuation lines are left out, so a value spread over two lines is not called a
            // repeat. Where the count is used there are no continuations, so lines[1] exists and
            // is the second time the key was given.
            const auto repeated = std::count_if(lines.begin(), lines.end(), [](const IniPair* line) {
                return !line->continuation;
            });
            // An empty button is a value: it removes [General]'s for this game.
            const IniPair& used = first == lines.end() ? *lines.front() : **first;
            // A cut address would name the wrong picture or page.
            if (used.cut && (key == "image" || key == "link" || button))
                warnings.push_back(warning(section, known->name, used.line, "",
                                           "is on a line longer than " + std::to_string(kIniLineLimit)
                                               + " bytes, the most that is read of one line; it is not used"));
            else if (const auto problem = apply(settings, key, used.value))
                warnings.push_back(warning(section, known->name, used.line, used.value, *problem));
            else if (continued != lines.end())
                warnings.push_back({section.name, known->name, (*continued)->line,
                                    continued_line_warning((*continued)->line, keyName)
                                        + "; the first line is used"});
            else if (repeated > 1)
                warnings.push_back(warning(section, known->name, lines[1]->line, "",
                                           "is given more than once; the first value is used"));
        }
        // Stored even when no key was usable, so a section with at least one line has an entry.
        games[id] = settings;
    }
    return games;
}

std::string continued_line_warning(int line, const std::string& key)
{
    return "Warning: line " + std::to_string(line) + " of " + kConfigFileName + " begins with blanks, so it continues "
        + terminal_safe(key) + "'s value: remove them";
}

bool is_title_id(const std::string& name)
{
    // This name has eight letters, so the nine-character rule below would refuse it.
    if (ascii_lower(name) == kHomeScreenSection)
        return true;
    return name.size() == kTitleIdBytes && std::all_of(name.begin(), name.end(), [](char byte) {
               // isalnum needs a non-negative value and may follow the locale; the limit of 0x80
               // keeps it to ASCII. Any nine letters and digits pass, so [MyOptions] counts as a
               // game's section too.
               const auto value = static_cast<unsigned char>(byte);
               return value < 0x80 && std::isalnum(value);
           });
}

GameSettings game_settings_for(const GameSettingsMap& games, const std::string& titleId)
{
    // The keys of the map are in lower case, so the id must be as well. A game without a section
    // gets default settings, which the caller cannot tell from a section that set nothing.
    const auto found = games.find(ascii_lower(titleId));
    return found == games.end() ? GameSettings{} : found->second;
}

std::optional<std::string> image_value_problem(const std::string& image)
{
    const bool url = image.find("://") != std::string::npos;
    if (url ? is_https_url(image)
            : image.size() <= DISCORD_MAX_ASSET_KEY_BYTES && !image.empty() && printable_without_blanks(image))
        return std::nullopt;
    return "is neither an asset key (at most " + std::to_string(DISCORD_MAX_ASSET_KEY_BYTES)
        + " bytes of printable ASCII without blanks) nor " + url_rule();
}

std::optional<std::string> link_value_problem(const std::string& link)
{
    if (is_https_url(link))
        return std::nullopt;
    return "is not " + url_rule();
}
