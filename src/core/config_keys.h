#pragma once

// Every key orvantel.ini takes, in one table: the reader names a key it
// does not find here, and the usage lists them from here. A new key is one
// line below.

#include <string>
#include <vector>

struct ConfigKey {
    const char* name;    // as the documentation writes it; the file may use any letter case
    bool general;        // taken in [General]
    bool game;           // taken in a game's section
    const char* meaning; // a few words for the usage
};

const std::vector<ConfigKey>& config_keys();

// The key of `name` (any letter case) in [General], or in a game's section
// when `game`; nothing when it takes no such key.
const ConfigKey* find_config_key(const std::string& name, bool game);

// The key of that kind nearest to `name` when one is near enough to be a
// slip of the keyboard (updateTimre, update_timer, UpdateTimers); nothing
// when none is.
const ConfigKey* near_config_key(const std::string& name, bool game);

// Whether `typed` is a slip of the keyboard away from `known`: the same
// but for letter case and separators (_ - . and blanks), or a few edits
// (an insertion, a deletion, a change, two neighbours swapped) apart; one
// for a short name, two for a long one.
bool near_name(const std::string& typed, const std::string& known);

// `name` in lower case, without the separators (_ - . and blanks) other
// programs' files put between words: the form slips are compared in.
std::string folded_name(const std::string& name);

// The names of the keys of that kind, joined by ", ".
std::string config_key_names(bool game);
