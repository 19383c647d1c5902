#pragma once

// Fitting presence values to what the Discord client accepts, so that one
// bad field does not cost the whole presence. The caller's bytes stay as
// they are; these return the fitted copies that are sent.

#include <cstddef>
#include <string>
#include <string_view>

#include "discord_rpc.h"

namespace discord_ipc {

// Texts are counted as the client counts them: in UTF-16 code units, so a
// character outside the Basic Multilingual Plane (an emoji, say) counts two.
constexpr std::size_t kMinTextLength = 2;    // UTF-16 code units
constexpr std::size_t kMaxTextLength = DISCORD_MAX_TEXT_LENGTH; // UTF-16 code units
constexpr std::size_t kMaxAssetKeyBytes = DISCORD_MAX_ASSET_KEY_BYTES;
constexpr std::size_t kMaxImageUrlBytes = DISCORD_MAX_IMAGE_URL_BYTES;
constexpr std::size_t kMaxLinkUrlBytes = DISCORD_MAX_LINK_URL_BYTES;
constexpr std::size_t kMaxButtonLabelLength = DISCORD_MAX_BUTTON_LABEL_LENGTH; // UTF-16 code units
constexpr std::size_t kMaxButtonUrlBytes = DISCORD_MAX_BUTTON_URL_BYTES;

// `text` with every ill-formed UTF-8 sequence (each maximal invalid part)
// replaced by U+FFFD.
std::string valid_utf8(std::string_view text);

// The length of valid UTF-8 `text` in UTF-16 code units.
std::size_t utf16_length(std::string_view text);

// A presence text: without a half character at its end (a text cut at a
// byte limit before), repaired, cut to at most kMaxTextLength units without
// splitting a character, a text of one unit padded with a space. Empty
// stays empty (left out of what is sent).
std::string fit_text(std::string_view text);

// An image: an asset key of at most kMaxAssetKeyBytes, or an https URL of at
// most kMaxImageUrlBytes. Anything else becomes empty: the client would
// refuse the presence for it.
std::string fit_image_key(std::string_view key);

// A link the client opens on a click: an http:// or https:// URL of at most
// kMaxLinkUrlBytes, every byte printable ASCII other than the blank (0x21 to
// 0x7E), as a URL is written. Anything else becomes empty (left out).
std::string fit_link_url(std::string_view url);

// A button's label: repaired and cut to at most kMaxButtonLabelLength
// units, counted as utf16_length counts, without splitting a character.
// Empty stays empty (no button).
std::string fit_button_label(std::string_view label);

// A button's link: an https:// URL of at most kMaxButtonUrlBytes, printable
// ASCII without blanks as fit_link_url asks. Anything else becomes empty
// (no button).
std::string fit_button_url(std::string_view url);

} // namespace discord_ipc
