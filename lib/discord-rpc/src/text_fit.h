#pragma once

// Fitting presence values to what the Discord client accepts, so that one
// bad field does not cost the whole presence. The caller's bytes stay as
// they are; these return the fitted copies that are sent.

#include <cstddef>
#include <string>
#include <string_view>

namespace discord_ipc {

constexpr std::size_t kMaxTextLength = 128;  // code points
constexpr std::size_t kMaxAssetKeyBytes = 32;
constexpr std::size_t kMaxImageUrlBytes = 256;

// `text` with every ill-formed UTF-8 sequence (each maximal invalid part)
// replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// A presence text: repaired, cut to kMaxTextLength code points on a
// character boundary, a single code point padded with a space. Empty stays
// empty (left out of what is sent).
std::string fit_text(std::string_view text);

// An image: an asset key of at most kMaxAssetKeyBytes, or an https URL of at
// most kMaxImageUrlBytes. Anything else becomes empty: the client would
// refuse the presence for it.
std::string fit_image_key(std::string_view key);

} // namespace discord_ipc
