#pragma once

// The checks the Discord client applies to SET_ACTIVITY arguments, with
// error messages in the client's wording. Strict on purpose: a presence the
// stand-in accepts is one the real client shows.

#include <optional>
#include <string>

#include <rapidjson/document.h>

// The error message for `args`, or nothing when the client would accept it.
std::optional<std::string> activity_error(const rapidjson::Value& args);

// Length of a valid UTF-8 text in code points.
std::size_t code_points(const std::string& text);
