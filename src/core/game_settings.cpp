#include "core/game_settings.h"

#include <algorithm>
#include <cctype>

#include <ini.h>

#include "base/ascii.h"
#include "core/config.h"
#include "core/ini_text.h"
#include "core/terminal_text.h"

namespace {

// A PS Vita title id: four letters and five digits for a released game
// (PCSE00120), nine letters and digits for homebrew (VITASHELL).
constexpr std::size_t kTitleIdBytes = 9;
constexpr const char* kHomeScreenSection = "livearea";

bool is_title_id(const std::string& name)
{
    if (ascii_lower(name) == kHomeScreenSection)
        return true;
    return name.size() == kTitleIdBytes && std::all_of(name.begin(), name.end(), [](char byte) {
               const auto value = static_cast<unsigned char>(byte);
               return value < 0x80 && std::isalnum(value);
           });
}

bool printable_without_blanks(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char byte) {
        const auto value = static_cast<unsigned char>(byte);
        return value > 0x20 && value < 0x7F;
    });
}

bool starts_with(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

std::string url_rule()
{
    return "an https:// URL of at most " + std::to_string(kMaxUrlBytes) + " bytes of printable ASCII without blanks";
}

bool is_https_url(const std::string& text)
{
    return starts_with(text, "https://") && text.size() > 8 && text.size() <= kMaxUrlBytes
        && printable_without_blanks(text);
}

// The values of one game's section as written, every line of each key.
struct Section {
    std::string name; // as first written
    std::map<std::string, std::vector<std::string>> values; // by key in lower case, in file order
    std::vector<std::string> keyNames;                      // as first written, in file order
    std::vector<std::string> cutKeys;                       // in lower case: a line of theirs was cut
};

// Hands inih the text line by line, as its own string reader does, and
// knows whether the piece it handed over is a whole line: inih cuts a long
// line (ini_text.h) and reads its rest as a line of its own.
struct LineReader {
    const std::string& text;
    std::size_t at = 0;
    bool cut = false;  // the piece is the start of a longer line
    bool rest = false; // the piece is what followed a cut
};

char* read_line(char* into, int size, void* stream)
{
    auto& reader = *static_cast<LineReader*>(stream);
    if (reader.at >= reader.text.size() || size < 2)
        return nullptr;
    reader.rest = reader.cut;
    int copied = 0;
    char last = '\0';
    while (copied < size - 1 && reader.at < reader.text.size()) {
        last = reader.text[reader.at++];
        into[copied++] = last;
        if (last == '\n')
            break;
    }
    into[copied] = '\0';
    // Cut when something other than white space follows on the same line.
    reader.cut = false;
    for (std::size_t i = reader.at; last != '\n' && i < reader.text.size() && reader.text[i] != '\n'; ++i)
        reader.cut = reader.cut || !is_ini_space(reader.text[i]);
    return into;
}

struct Collected {
    const LineReader& reader;
    std::map<std::string, Section> sections;
};

int collect(void* user, const char* section, const char* name, const char* value)
{
    auto& collected = *static_cast<Collected*>(user);
    // The rest of a cut line is no line the user wrote as such.
    if (!is_title_id(section) || collected.reader.rest)
        return 1;
    Section& entry = collected.sections[ascii_lower(section)];
    if (entry.name.empty())
        entry.name = section;
    const std::string key = ascii_lower(name);
    auto& lines = entry.values[key];
    if (lines.empty())
        entry.keyNames.push_back(name);
    lines.push_back(value ? value : "");
    if (collected.reader.cut)
        entry.cutKeys.push_back(key);
    return 1;
}

// "Warning: <key> "<value>" in [<section>] of orvantel.ini <problem>"; the
// value is left out when it is empty.
std::string warning(const Section& section, const std::string& key, const std::string& value,
                    const std::string& problem)
{
    return "Warning: " + terminal_safe(key) + (value.empty() ? "" : " \"" + terminal_safe(value) + "\"") + " in ["
        + section.name + "] of " + kConfigFileName + " " + problem;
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

bool is_key(const std::string& key)
{
    for (const char* known : {"title", "image", "link", "type", "hide", "button1", "button2"})
        if (key == known)
            return true;
    return false;
}

// Sets the known `key` of `settings` from `value`; what is wrong with the
// value when it cannot be used.
std::optional<std::string> apply(GameSettings& settings, const std::string& key, const std::string& value)
{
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
    } else {
        const std::string word = ascii_lower(value);
        if (word != "yes" && word != "no")
            return std::string("is not yes or no; the game is not hidden");
        settings.hide = word == "yes";
    }
    return std::nullopt;
}

} // namespace

GameSettingsMap read_game_settings(const std::string& text, std::vector<std::string>& warnings)
{
    LineReader reader{text};
    Collected collected{reader, {}};
    ini_parse_stream(read_line, &reader, collect, &collected);
    GameSettingsMap games;
    for (const auto& [id, section] : collected.sections) {
        GameSettings settings;
        for (const std::string& keyName : section.keyNames) {
            const std::string key = ascii_lower(keyName);
            if (!is_key(key)) {
                warnings.push_back(warning(section, keyName, "",
                                           "is not a key of a game's section (title, image, link, type, hide, "
                                           "button1, button2); "
                                           "it is ignored"));
                continue;
            }
            // An empty value is no value, as for the keys of [General].
            const std::vector<std::string>& lines = section.values.at(key);
            const auto first = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
                return !line.empty();
            });
            const bool button = key == "button1" || key == "button2";
            if (first == lines.end() && !button)
                continue;
            // A cut address would name the wrong picture or page.
            const bool cut = std::find(section.cutKeys.begin(), section.cutKeys.end(), key) != section.cutKeys.end();
            if (cut && (key == "image" || key == "link"))
                warnings.push_back(warning(section, keyName, "",
                                           "is on a line longer than " + std::to_string(kIniLineLimit)
                                               + " bytes, the most that is read of one line; it is not used"));
            else if (const auto problem = apply(settings, key, first == lines.end() ? lines.front() : *first))
                warnings.push_back(warning(section, keyName, *first, *problem));
            else if (lines.size() > 1)
                warnings.push_back(warning(section, keyName, "",
                                           "is given more than once, or continued on the next line; the first "
                                           "value is used"));
        }
        games[id] = settings;
    }
    return games;
}

GameSettings game_settings_for(const GameSettingsMap& games, const std::string& titleId)
{
    const auto found = games.find(ascii_lower(titleId));
    return found == games.end() ? GameSettings{} : found->second;
}

std::optional<std::string> image_value_problem(const std::string& image)
{
    const bool url = image.find("://") != std::string::npos;
    if (url ? is_https_url(image)
            : image.size() <= kMaxAssetKeyBytes && !image.empty() && printable_without_blanks(image))
        return std::nullopt;
    return "is neither an asset key (at most " + std::to_string(kMaxAssetKeyBytes)
        + " bytes of printable ASCII without blanks) nor " + url_rule();
}

std::optional<std::string> link_value_problem(const std::string& link)
{
    if (is_https_url(link))
        return std::nullopt;
    return "is not " + url_rule();
}
