#pragma once

// One thing the configuration's reader noticed for the user, with where it
// is, so that a report can put it beside its key without reading its words.

#include <string>
#include <vector>

struct ConfigWarning {
    std::string section; // as the file names it ("General" for [General]'s keys); empty: none
    std::string key;     // the key it is about, by its name in config_keys.h when it is one; empty: none
    int line = 0;        // of the file, from 1; 0: no one line
    std::string text;    // the whole warning, "Warning: ..."
};

// The texts alone, in order, as the front ends show them.
std::vector<std::string> warning_texts(const std::vector<ConfigWarning>& warnings);
