#pragma once

#include <optional>
#include <string>

// Cover art by URL: the imageURL template expanded for a title id. Discord
// fetches such images itself, so no asset has to be uploaded per game. The
// linkURL template, the page a game's texts and picture open, follows the
// same rules.

// `bytes` with every byte that is not an unreserved URL character (ASCII
// letters, digits, "-", ".", "_", "~") written as %XX with upper-case hex.
// A title id comes from the network; encoded, it cannot add a path, a query,
// a fragment or a host to the URL.
std::string percent_encoded(const std::string& bytes);

// The URL for `titleId`: `urlTemplate` with every "{titleId}" replaced by
// the lower-cased title id (as for the image key) and every "{TITLEID}" by
// the title id as sent, both percent-encoded. Empty, so the image key is used
// instead, when the template does not start with "https://" or the result is
// longer than Discord takes, and for an empty title id or one made only
// of dots (which would name another directory of the server).
std::string expand_url_template(const std::string& urlTemplate, const std::string& titleId);

// Why `urlTemplate` can never give a usable URL, as one line for the user,
// or nothing when some title id can. A template must be printable ASCII
// (bytes 0x20..0x7E); the title id in it is encoded when it is expanded.
std::optional<std::string> image_url_template_problem(const std::string& urlTemplate);

// The same for the linkURL template.
std::optional<std::string> link_url_template_problem(const std::string& urlTemplate);

// The same for the link of a button (buttons.h); `key` names the button as
// the warning shows it.
std::optional<std::string> button_link_template_problem(const std::string& key, const std::string& linkTemplate);
