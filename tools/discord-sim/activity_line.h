#pragma once

// What a Discord user would see of an activity, as one line of text.

#include <cstdint>
#include <string>

#include <rapidjson/document.h>

// "<user> is playing: <details> - <state>  (elapsed 00:01:23, image key)",
// with the parts the activity has ("is playing <name>:" when it has a name);
// `nowSeconds` is the current Unix time.
// The texts are made safe for a terminal.
std::string activity_line(const std::string& user, const rapidjson::Value& activity, int64_t nowSeconds);
