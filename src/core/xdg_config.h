#pragma once

#include <string>

// The user's configuration folder: $XDG_CONFIG_HOME, or ~/.config when that
// is unset or not absolute; empty when neither names an absolute folder.
std::string xdg_config_home();
