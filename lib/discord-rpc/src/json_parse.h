#pragma once

// How the library parses what Discord sends.

#include <rapidjson/reader.h>

namespace discord_ipc {

// UTF-8 is checked, and nesting is parsed with a heap stack (bounded by the
// frame cap) instead of recursion, so a deeply nested payload cannot
// overflow a thread's stack.
constexpr unsigned kJsonParseFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag;

} // namespace discord_ipc
