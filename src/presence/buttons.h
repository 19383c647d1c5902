#pragma once

// Buttons on the profile card: button1 and button2 of [General] or of a
// game's section, each "Label | link", the link a template filled as
// linkURL's (image_url.h). Discord shows them to others who look at the
// profile, never to the user.

#include <optional>
#include <string>

struct ButtonTemplate {
    std::string label;
    std::string linkTemplate;
};

// `value` split at its last "|", the blanks around both parts dropped;
// nothing without a "|".
std::optional<ButtonTemplate> button_template_of(const std::string& value);

// Why `value` of the button `key` (as the warning names it: "button1", or
// "button1 in [PCSE00120]") can give no button, as one warning line;
// nothing when it can. A label longer than Discord shows is told too,
// though the button is still sent, cut.
std::optional<std::string> button_problem(const std::string& key, const std::string& value);

// The button whose problem, if any, leaves it usable (only a long label).
bool button_is_usable(const std::string& value);
