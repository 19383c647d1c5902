#pragma once

// The checks the Discord client applies to SET_ACTIVITY arguments, with
// error messages in the client's wording. Strict on purpose: a presence the
// stand-in accepts is one the real client shows.

#include <optional>
#include <string>

#include <rapidjson/document.h>

// The error message for `args`, or nothing when the client would accept it.
std::optional<std::string> activity_error(const rapidjson::Value& args);

// The length of a valid UTF-8 text as the client counts it, as a JavaScript
// string does: in UTF-16 code units.
std::size_t utf16_length(const std::string& text);
