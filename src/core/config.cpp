#include "core/config.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "base/ascii.h"
#include "core/config_keys.h"
#include "core/ini_text.h"
#include "core/terminal_text.h"
#include "core/vita_address.h"
#include "core/wire_format.h"
#include "base/utf8.h"
#include "platform/ansi_text.h"
#include "platform/files.h"

namespace {

constexpr const char* kGeneral = "General";

std::string line_of_file(int line)
{
    return "line " + std::to_string(line) + " of " + kConfigFileName;
}

// The key's name as the documentation writes it, when it is one.
std::string key_name(const std::string& name)
{
    const ConfigKey* known = find_config_key(name, false);
    return known ? known->name : name;
}

bool is_general(const std::string& section)
{
    return ascii_iequal(section, kGeneral);
}

// One warning per line that inih cut; a cut imageURL, linkURL or smallImage
// of [General] is dropped, as a cut address would name the same wrong
// picture or page for every game. A cut image or link of a game's section
// is told where the game sections are read (game_settings.h).
void handle_cut_lines(const IniText& ini, Config& config)
{
    for (const CutLine& line : ini.cutLines) {
        const bool general = is_general(line.section);
        const bool button = ascii_iequal(line.key, "button1") || ascii_iequal(line.key, "button2");
        if (!general && (ascii_iequal(line.key, "image") || ascii_iequal(line.key, "link") || button))
            continue;
        std::string warning = "Warning: " + line_of_file(line.number);
        if (!line.key.empty())
            warning += " (" + terminal_safe(line.key) + ")";
        warning += " is longer than " + std::to_string(kIniLineLimit) + " bytes, the most that is read of one line; ";
        if (general && ascii_iequal(line.key, "imageURL")) {
            config.imageURL.clear();
            warning += "the image keys are used instead";
        } else if (general && ascii_iequal(line.key, "linkURL")) {
            config.linkURL.clear();
            warning += "no links are sent";
        } else if (general && ascii_iequal(line.key, "smallImage")) {
            config.smallImage.clear();
            warning += "no small image is sent";
        } else if (general && button) {
            (ascii_iequal(line.key, "button1") ? config.button1 : config.button2).clear();
            warning += "that button is not sent";
        } else if (!line.key.empty()) {
            warning += "its value is cut there";
        } else {
            warning += "the rest is read as a line of its own";
        }
        config.warnings.push_back({line.section, general ? key_name(line.key) : line.key, line.number, warning});
    }
}

// One warning per line that inih skips, so that a line such as
// "vitaIP 10.0.0.9" is not lost without a word.
// A line that starts with artKey shows only that: the rest may be the key,
// which is never shown.
std::string shown_skipped_line(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t");
    if (start != std::string::npos && ascii_iequal(text.substr(start, 6), "artKey"))
        return "artKey ...";
    return terminal_safe(text);
}

void handle_skipped_lines(const IniText& ini, Config& config)
{
    for (const SkippedLine& line : ini.skippedLines)
        config.warnings.push_back(
            {"", "", line.number,
             "Warning: " + line_of_file(line.number) + " (" + shown_skipped_line(line.text) + ") is skipped: "
                 + (line.section ? "a section name needs its closing ]"
                                 : "a setting needs = between its name and its value")});
}

bool all_ascii_digits(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// When there is no [General]: keys of it before any section header, and a
// section meant as it but named otherwise ([Genral], [ General ]). A
// section meant as a game's whose name is no title id ([PCSE0012]).
void handle_section_names(const IniText& ini, Config& config)
{
    const bool hasGeneral = std::any_of(ini.sections.begin(), ini.sections.end(),
                                        [](const IniSection& section) { return is_general(section.name); });
    // Keys of [General] written before any section header, once.
    const auto headless = std::find_if(ini.pairs.begin(), ini.pairs.end(), [](const IniPair& pair) {
        return pair.section.empty() && !pair.rest && find_config_key(pair.name, false);
    });
    if (!hasGeneral && headless != ini.pairs.end())
        config.warnings.push_back({"", key_name(headless->name), headless->line,
                                   "Warning: " + line_of_file(headless->line) + ": " + terminal_safe(headless->name)
                                       + " comes before any section, so it is not read: write [General] above it"});
    for (const IniSection& section : ini.sections) {
        const std::string shown = "[" + terminal_safe(section.name) + "] on " + line_of_file(section.line);
        if (!hasGeneral && near_name(section.name, kGeneral)) {
            config.warnings.push_back({section.name, "", section.line,
                                       "Warning: " + shown + " is not [General], so its keys are not read: name it "
                                       "[General], with no blanks inside the brackets"});
            continue;
        }
        const std::string squeezed = folded_name(section.name);
        std::size_t letters = 0;
        while (letters < squeezed.size() && squeezed[letters] >= 'a' && squeezed[letters] <= 'z')
            ++letters;
        const bool digitsAfter = letters == 4 && squeezed.size() > letters
            && all_ascii_digits(squeezed.substr(4));
        if (digitsAfter && !is_title_id(section.name))
            config.warnings.push_back({section.name, "", section.line,
                                       "Warning: " + shown + " is not a title id (four letters and five digits, such "
                                       "as PCSE00120), so its keys are ignored"});
    }
}

// The keys of [General] as written: an unknown one (with the key it is
// near), one given twice, an indented line that inih joins to the key above.
// Returns the keys, by their documented name, whose value is more than one
// line.
std::set<std::string> handle_general_keys(const IniText& ini, Config& config)
{
    std::set<std::string> joined;
    std::map<std::string, int> firstLine; // by key in lower case
    for (const IniPair& pair : ini.pairs) {
        if (!is_general(pair.section) || pair.rest)
            continue;
        const std::string name = key_name(pair.name);
        if (pair.continuation) {
            joined.insert(name);
            config.warnings.push_back({kGeneral, name, pair.line, continued_line_warning(pair.line, pair.name)});
            continue;
        }
        const auto [first, isFirst] = firstLine.emplace(ascii_lower(pair.name), pair.line);
        if (!isFirst) {
            joined.insert(name);
            config.warnings.push_back({kGeneral, name, pair.line,
                                       "Warning: " + line_of_file(pair.line) + " gives " + terminal_safe(pair.name)
                                           + " again (first on line " + std::to_string(first->second)
                                           + "); both values are read, joined by a line break: keep one"});
            continue;
        }
        if (find_config_key(pair.name, false))
            continue;
        const ConfigKey* near = near_config_key(pair.name, false);
        config.warnings.push_back({kGeneral, pair.name, pair.line,
                                   "Warning: " + line_of_file(pair.line) + ": " + terminal_safe(pair.name)
                                       + " is not a key of [General]; "
                                       + (near ? "did you mean " + std::string(near->name) + "?"
                                               : "it is ignored (the keys: " + config_key_names(false) + ")")});
    }
    return joined;
}

// A timing in which strtol finds no number at all takes its default.
void check_timing(const IniValues& values, const char* key, long fallback, Config& config)
{
    const std::string value = values.get_string(kGeneral, key, "");
    char* end = nullptr;
    std::strtol(value.c_str(), &end, 0);
    if (!value.empty() && end == value.c_str())
        config.warnings.push_back({kGeneral, key, 0,
                                   "Warning: " + std::string(key) + " \"" + terminal_safe(value) + "\" in "
                                       + kConfigFileName + " is not a number of milliseconds; "
                                       + std::to_string(fallback) + " is used"});
}

// A yes-or-no key: yes/no, true/false, on/off or 1/0 in any letter case;
// anything else is named and leaves `fallback`.
bool read_switch(const IniValues& values, const char* key, bool fallback, Config& config)
{
    const std::string value = values.get_string(kGeneral, key, "");
    const std::string word = ascii_lower(value);
    if (word.empty())
        return fallback;
    if (word == "yes" || word == "true" || word == "on" || word == "1")
        return true;
    if (word == "no" || word == "false" || word == "off" || word == "0")
        return false;
    config.warnings.push_back({kGeneral, key, 0,
                               "Warning: " + std::string(key) + " \"" + terminal_safe(value) + "\" in " + kConfigFileName
                                   + " is not yes or no; " + (fallback ? "yes" : "no") + " is used"});
    return fallback;
}

// The lines, from 1, that hold a byte that is no part of a well-formed
// UTF-8 character.
std::vector<int> lines_not_utf8(const std::string& text)
{
    std::vector<int> lines;
    int line = 1;
    for (std::size_t at = 0; at < text.size();) {
        if (static_cast<unsigned char>(text[at]) < 0x80) { // the common case, decoded inline
            line += text[at] == '\n' ? 1 : 0;
            ++at;
            continue;
        }
        const Utf8Sequence sequence = utf8_sequence_at(text, at);
        if (!sequence.wellFormed && (lines.empty() || lines.back() != line))
            lines.push_back(line);
        at += sequence.length;
    }
    return lines;
}

// A file that is not UTF-8 is most likely one that an older Notepad saved in
// the ANSI code page: where there is one, the text is read in it, with a
// word that it was; elsewhere the lines are named, and what cannot be read
// shows as "?".
void handle_encoding(std::string& text, Config& config)
{
    const std::vector<int> lines = lines_not_utf8(text);
    if (lines.empty())
        return;
    if (const auto ansi = text_from_ansi_code_page(text)) {
        text = ansi->utf8;
        config.warnings.push_back({"", "", 0,
                                   std::string("Warning: ") + kConfigFileName + " is not UTF-8 text, so it is read in "
                                       + "the ANSI code page (" + std::to_string(ansi->codePage)
                                       + "); save it as UTF-8 to keep every letter as written"});
        return;
    }
    std::string more;
    if (lines.size() > 1)
        more = " (and " + std::to_string(lines.size() - 1) + " more line" + (lines.size() > 2 ? "s" : "") + ")";
    config.warnings.push_back({"", "", lines.front(),
                               "Warning: " + line_of_file(lines.front()) + more
                                   + " is not UTF-8 text, and what cannot be read shows as ?; save the file as "
                                     "UTF-8"});
}

} // namespace

std::vector<std::string> warning_texts(const std::vector<ConfigWarning>& warnings)
{
    std::vector<std::string> texts;
    texts.reserve(warnings.size());
    for (const ConfigWarning& warning : warnings)
        texts.push_back(warning.text);
    return texts;
}

std::optional<Config> read_config(const std::string& path, const std::function<bool()>& stopRequested)
{
    // Only a regular file, after links are followed, is read: a directory
    // reads as empty, which would pass for a configuration of all defaults,
    // and a FIFO or a device may never end. The bytes are parsed as read,
    // so the path is opened once, by the platform's file functions.
    const std::optional<std::string> bytes = read_regular_file(path);
    if (!bytes)
        return std::nullopt;
    std::string text = utf8_from_utf16(*bytes).value_or(*bytes);
    Config config;
    // inih parses a buffer as a C string; saying where it ends beats
    // values that silently take their defaults (a UTF-16 file without its
    // byte order mark is full of NULs).
    const std::size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.erase(nul);
        const auto line = static_cast<int>(1 + std::count(text.begin(), text.end(), '\n'));
        config.warnings.push_back({"", "", line,
                                   "Warning: " + line_of_file(line)
                                       + " holds a NUL byte, and nothing after it is read; save the file as UTF-8 text"});
    }
    handle_encoding(text, config);
    const IniText ini = read_ini_text(text, stopRequested);
    const IniValues reader(ini.pairs);
    const auto warn = [&](const char* key, const std::string& message) {
        config.warnings.push_back({kGeneral, key, 0, message});
    };

    const Config defaults;
    const VitaAddress vita = split_vita_address(reader.get_string(kGeneral, "vitaIP", defaults.vitaIP));
    config.vitaIP = vita.host;
    if (reader.get_string(kGeneral, "vitaIP", "").empty())
        warn("vitaIP", "Warning: vitaIP in " + std::string(kConfigFileName)
                           + " is missing or empty; set vitaIP=auto to find the handheld on the LAN,"
                             " or write its address");
    if (!vita.port.empty())
        warn("vitaIP", "Warning: vitaIP in " + std::string(kConfigFileName) + " gives the port " + vita.port
                           + "; the handheld's port is fixed, so " + std::to_string(kVitaPort) + " is used");
    config.appID = reader.get_string(kGeneral, "appID", defaults.appID);
    if (reader.get_string(kGeneral, "appID", "").empty())
        warn("appID", "Warning: appID in " + std::string(kConfigFileName)
                          + " is missing or empty; Discord shows no presence without an application id");
    if (config.appID == kExampleAppID)
        warn("appID", "Warning: appID " + config.appID + " in " + kConfigFileName
                          + " is the example's placeholder; write your Discord application's id there");
    config.updateTimer = reader.get_integer(kGeneral, "updateTimer", defaults.updateTimer);
    if (config.updateTimer < kShortestPauseMs) {
        warn("updateTimer", "Warning: updateTimer " + std::to_string(config.updateTimer) + " in " + kConfigFileName
                                + " is raised to " + std::to_string(kShortestPauseMs)
                                + " ms, the shortest pause between passes");
        config.updateTimer = kShortestPauseMs;
    }
    config.vitaTimeout = reader.get_integer(kGeneral, "vitaTimeout", defaults.vitaTimeout);
    config.statusDisplay = reader.get_string(kGeneral, "statusDisplay", defaults.statusDisplay);
    config.imageURL = reader.get_string(kGeneral, "imageURL", defaults.imageURL);
    config.activityName = reader.get_string(kGeneral, "activityName", defaults.activityName);
    config.homeScreen = reader.get_string(kGeneral, "homeScreen", defaults.homeScreen);
    config.linkURL = reader.get_string(kGeneral, "linkURL", defaults.linkURL);
    config.smallImage = reader.get_string(kGeneral, "smallImage", defaults.smallImage);
    config.smallText = reader.get_string(kGeneral, "smallText", defaults.smallText);
    config.button1 = reader.get_string(kGeneral, "button1", defaults.button1);
    config.button2 = reader.get_string(kGeneral, "button2", defaults.button2);
    config.history = read_switch(reader, "history", defaults.history, config);
    config.historyHidden = read_switch(reader, "historyHidden", defaults.historyHidden, config);
    config.artKey = reader.get_string(kGeneral, "artKey", defaults.artKey);
    config.games = read_game_settings(ini, config.warnings);
    handle_cut_lines(ini, config);
    handle_skipped_lines(ini, config);
    handle_section_names(ini, config);
    const std::set<std::string> joined = handle_general_keys(ini, config);
    check_timing(reader, "updateTimer", defaults.updateTimer, config);
    check_timing(reader, "vitaTimeout", defaults.vitaTimeout, config);
    // A joined value is told as such; an id of anything but digits is no
    // Discord application's.
    const std::string appID = reader.get_string(kGeneral, "appID", "");
    if (!appID.empty() && !joined.count("appID") && !all_ascii_digits(appID))
        warn("appID", "Warning: appID \"" + terminal_safe(appID) + "\" in " + kConfigFileName
                          + " is not all digits (0-9); copy the Application ID from Discord's Developer Portal, a "
                            "number such as 123456789012345678, without quotes");
    return config;
}
